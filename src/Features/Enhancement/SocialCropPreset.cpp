/*
 * Keeps the facts about each crop format in one constant table and answers questions about a
 * preset from it. Lookups by preset use the enumerator as the row index, while fromRawValue()
 * searches the rows by their text. The output size is worked out in two steps: outputWidth() gives
 * the width, and outputHeight() derives a height from a width and the row's ratio.
 */
#include "Features/Enhancement/SocialCropPreset.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace SocialCropPresets {
namespace {
// Plain pointers and numbers let the table be a compile-time constant; the accessors build a
// QString from them on each call.
struct SocialCropPresetRow {
    SocialCropPreset preset;
    const char* rawValue;
    double aspectRatio; // width over height
    const char* ratioText;
    const char* symbol;
    const char* platformLabel;
    const char* subtitle;
    const char* chipTitle;
    const char* guideDescription;
};

// Rows must stand in the order of the enumerator values, because socialCropPresetRow() uses the
// value as index; a misplaced row would give a preset another's ratio and texts. allCases()
// returns the presets in this order too.
constexpr SocialCropPresetRow socialCropPresetRows[] = {
    {SocialCropPreset::Square, "square", 1.0, "1:1", "square", "社交通用头像 · 朋友圈九宫格", "正方形头像防边缘盲切",
     "1:1",
     "微信、微博、钉钉等几乎所有 App 头像均强制 1:1 显示。若直接上传长方形图，平台会从几何中心自动强行裁剪，极易切掉头顶或下巴；提前裁成 1:1 可精准掌控画面。"},
    {SocialCropPreset::ThreeByFour, "threeByFour", 0.75, "3:4", "rectangle.portrait", "小红书笔记 · 微博图文",
     "双列瀑布流黄金曝光面积", "3:4 小红书",
     "小红书等双列瀑布流中，3:4 是单图允许的最大高度（比 1:1 多出 33% 视觉展示面积），大幅提升吸睛度与点击率；且超过 3:4 的长图在信息流中会被强制截断头尾，导致封面标题不全。"},
    {SocialCropPreset::FourByFive, "fourByFive", 0.8, "4:5", "rectangle.portrait.inset.filled", "Instagram · 国际社群",
     "单列信息流最大视口高度", "4:5 社群",
     "Instagram 单张 Feed 帖子允许的最大纵向显示比例。在单列竖滑时几乎占据整个手机屏幕，视觉冲击力极强，且避免了被平台强行裁切。"},
    {SocialCropPreset::NineBySixteen, "nineBySixteen", 0.5625, "9:16", "iphone", "抖音 · 视频号 · 竖屏全屏",
     "全屏沉浸播放，上下无黑边", "9:16 全屏",
     "现代智能手机的标准全屏物理比例。制作抖音/视频号全屏封面、朋友圈长图、手机壁纸或 Stories 故事时，上下完全贴合，没有任何黑边或模糊色块。"},
    {SocialCropPreset::SixteenByNine, "sixteenByNine", 16.0 / 9.0, "16:9", "rectangle.inset.filled",
     "微信公众号 · B站横屏", "推文次条与横版视频标准封面", "16:9 宽屏",
     "微信公众号推文次条图卡、B站横版视频封面的行业标准比例。横向构图视野宽广，便于排版大标题文字与全景场景。"},
    {SocialCropPreset::TwoByThree, "twoByThree", 2.0 / 3.0, "2:3", "photo", "6寸相片冲印 · 35mm单反画幅",
     "标准 6寸洗照片 · 全幅不切边", "2:3 冲印",
     "单反与微单相机 35mm 传感器及冲印 6寸（4R，102×152mm）照片的标准比例。冲印家庭相册、配相框时完全满幅不留白边，亦不切掉画面边缘。"},
    {SocialCropPreset::FourByThree, "fourByThree", 4.0 / 3.0, "4:3", "camera", "数码相机 · 平板横屏",
     "摄影标准画幅与画册排版", "4:3 相机",
     "经典数码相机、大部分智能手机拍照默认传感器比例及 iPad 全屏展示比例。构图均衡稳健，非常适宜纪实摄影、风景拍摄与排版展示。"},
};

// The index is not checked, so the preset must have a row in the table.
const SocialCropPresetRow& socialCropPresetRow(SocialCropPreset preset)
{
    return socialCropPresetRows[int(preset)];
}
} // namespace

QString rawValue(SocialCropPreset preset)
{
    return QString::fromLatin1(socialCropPresetRow(preset).rawValue);
}

// The match is exact and case-sensitive: "square" finds its row, while "Square" or an empty text
// gives nullopt.
std::optional<SocialCropPreset> fromRawValue(QStringView text)
{
    for (const SocialCropPresetRow& row : socialCropPresetRows) {
        if (text == QLatin1StringView(row.rawValue))
            return row.preset;
    }
    return std::nullopt;
}

const QList<SocialCropPreset>& allCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<SocialCropPreset> cases = [] {
        QList<SocialCropPreset> list;
        for (const SocialCropPresetRow& row : socialCropPresetRows)
            list.append(row.preset);
        return list;
    }();
    return cases;
}

// Divides by width over height and rounds: width 1080 at 4:5 gives 1350, and 1000 at 3:4 gives
// 1333. A zero or negative width gives 1.
qint64 outputHeight(SocialCropPreset preset, qint64 width)
{
    const double height = std::round(double(width) / socialCropPresetRow(preset).aspectRatio);
    // No caller passes a width near the 64-bit limit; the cap only keeps the conversion defined.
    if (!(height >= 1.0))
        return 1;
    // The bound lies just below 2^63, about 9.223e18, from which on the cast to qint64 would be
    // undefined.
    if (height >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return qint64(height);
}

qint64 outputWidth(SocialCropPreset preset)
{
    // For 4:3, a width of 1440 gives a height of 1080.
    return preset == SocialCropPreset::FourByThree ? 1440 : 1080;
}

QString ratioText(SocialCropPreset preset)
{
    // The table's texts go beyond Latin-1, hence fromUtf8() here and below.
    return QString::fromUtf8(socialCropPresetRow(preset).ratioText);
}
QString subtitle(SocialCropPreset preset)
{
    return QString::fromUtf8(socialCropPresetRow(preset).subtitle);
}
QString platformLabel(SocialCropPreset preset)
{
    return QString::fromUtf8(socialCropPresetRow(preset).platformLabel);
}
QString symbolName(SocialCropPreset preset)
{
    return QString::fromUtf8(socialCropPresetRow(preset).symbol);
}
QString chipTitle(SocialCropPreset preset)
{
    return QString::fromUtf8(socialCropPresetRow(preset).chipTitle);
}
QString guideDescription(SocialCropPreset preset)
{
    return QString::fromUtf8(socialCropPresetRow(preset).guideDescription);
}

QString cardTitle(SocialCropPreset preset)
{
    const QString label = platformLabel(preset);
    // U+00B7 is the middle dot between the parts of a label: "数码相机 · 平板横屏" yields "数码相机 " first,
    // and the trimming below removes its trailing space.
    const QStringList pieces = label.split(QChar(0x00B7), Qt::SkipEmptyParts);
    // Empty parts are skipped, so an empty label, or one of dots alone, leaves no piece and is
    // returned unchanged.
    if (pieces.isEmpty())
        return label;
    // Only spaces and tabs are trimmed, as the label is shown.
    QString title = pieces.first();
    // Emptiness is tested first, because front() and back() need at least one character.
    while (!title.isEmpty() && (title.front() == u' ' || title.front() == u'\t'))
        title.remove(0, 1);
    while (!title.isEmpty() && (title.back() == u' ' || title.back() == u'\t'))
        title.chop(1);
    return title;
}
} // namespace SocialCropPresets
