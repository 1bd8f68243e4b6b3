#include "Features/Enhancement/SocialCropPreset.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace SocialCropPresets {
namespace {
struct SocialCropPresetRow {
    SocialCropPreset preset;
    const char* rawValue;
    double aspectRatio; // width over height
    const char* ratioText;
    const char* symbol;
    const char* platformLabel;
    const char* subtitle;
};

constexpr SocialCropPresetRow socialCropPresetRows[] = {
    {SocialCropPreset::Square, "square", 1.0, "1:1", "square", "社交通用头像 · 朋友圈九宫格", "正方形头像防边缘盲切"},
    {SocialCropPreset::ThreeByFour, "threeByFour", 0.75, "3:4", "rectangle.portrait", "小红书笔记 · 微博图文", "双列瀑布流黄金曝光面积"},
    {SocialCropPreset::FourByFive, "fourByFive", 0.8, "4:5", "rectangle.portrait.inset.filled", "Instagram · 国际社群", "单列信息流最大视口高度"},
    {SocialCropPreset::NineBySixteen, "nineBySixteen", 0.5625, "9:16", "iphone", "抖音 · 视频号 · 竖屏全屏", "全屏沉浸播放，上下无黑边"},
    {SocialCropPreset::SixteenByNine, "sixteenByNine", 16.0 / 9.0, "16:9", "rectangle.inset.filled", "微信公众号 · B站横屏", "推文次条与横版视频标准封面"},
    {SocialCropPreset::TwoByThree, "twoByThree", 2.0 / 3.0, "2:3", "photo", "6寸相片冲印 · 35mm单反画幅", "标准 6寸洗照片 · 全幅不切边"},
    {SocialCropPreset::FourByThree, "fourByThree", 4.0 / 3.0, "4:3", "camera", "数码相机 · 平板横屏", "摄影标准画幅与画册排版"},
};

const SocialCropPresetRow& socialCropPresetRow(SocialCropPreset preset)
{
    return socialCropPresetRows[int(preset)];
}
} // namespace

QString rawValue(SocialCropPreset preset) { return QString::fromLatin1(socialCropPresetRow(preset).rawValue); }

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
    static const QList<SocialCropPreset> cases = [] {
        QList<SocialCropPreset> list;
        for (const SocialCropPresetRow& row : socialCropPresetRows)
            list.append(row.preset);
        return list;
    }();
    return cases;
}

qint64 outputHeight(SocialCropPreset preset, qint64 width)
{
    const double height = std::round(double(width) / socialCropPresetRow(preset).aspectRatio);
    // No caller passes a width near the 64-bit limit; the cap only keeps the conversion defined.
    if (!(height >= 1.0))
        return 1;
    if (height >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return qint64(height);
}

qint64 outputWidth(SocialCropPreset preset) { return preset == SocialCropPreset::FourByThree ? 1440 : 1080; }

QString ratioText(SocialCropPreset preset) { return QString::fromUtf8(socialCropPresetRow(preset).ratioText); }
QString subtitle(SocialCropPreset preset) { return QString::fromUtf8(socialCropPresetRow(preset).subtitle); }
QString platformLabel(SocialCropPreset preset) { return QString::fromUtf8(socialCropPresetRow(preset).platformLabel); }
QString symbolName(SocialCropPreset preset) { return QString::fromUtf8(socialCropPresetRow(preset).symbol); }

QString cardTitle(SocialCropPreset preset)
{
    const QString label = platformLabel(preset);
    const QStringList pieces = label.split(QChar(0x00B7), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return label;
    // Only spaces and tabs are trimmed, as the label is shown.
    QString title = pieces.first();
    while (!title.isEmpty() && (title.front() == u' ' || title.front() == u'\t'))
        title.remove(0, 1);
    while (!title.isEmpty() && (title.back() == u' ' || title.back() == u'\t'))
        title.chop(1);
    return title;
}
} // namespace SocialCropPresets
