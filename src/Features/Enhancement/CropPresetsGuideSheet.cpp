/*
 * Builds a modal dialog once, in the constructor: a top bar, then a scrolling column with an
 * explanation block and one card per preset. The texts, sizes and symbols come from
 * SocialCropPresets and pass through the localization lookup where they are keys. After
 * construction the only logic here is a card's button, which calls the stored callback with its
 * preset and then accepts the dialog. Object names built from the preset's raw value also serve as
 * style sheet selectors, so a name and its style rule must change together.
 */
#include "Features/Enhancement/CropPresetsGuideSheet.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// One source for the symbol, subtitle, badge and button colour, so the parts of a card stay
// matched.
QColor cropGuideAccent()
{
    return AppTheme::accent(ToolCategory::Enhancement);
}

// Texts from the tables in a label that wraps and keeps its colour.
QLabel* cropGuideText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}
} // namespace

// The callback may be empty; it is tested when a button is clicked, not here.
CropPresetsGuideSheet::CropPresetsGuideSheet(std::function<void(SocialCropPreset)> onSelectSocialPreset,
                                             QWidget* parent)
    : QDialog(parent), m_onSelectSocialPreset(std::move(onSelectSocialPreset))
{
    setObjectName(QStringLiteral("image-resize-guide"));
    const QString title = AppLocalization::string(QStringLiteral("比例与尺寸规格指南"));
    setWindowTitle(title);
    setModal(true);
    resize(560, 760);

    auto* layout = WidgetStyle::columnLayout(this, 0);

    layout->addWidget(WidgetStyle::sheetTopBar(this, title, AppLocalization::string(QStringLiteral("完成")),
                                               QStringLiteral("image-resize-guide-done")));

    auto* page = new QWidget(this);
    // The explanation and cards go into the returned content widget, while page is what the
    // dialog's own layout holds.
    QWidget* content = WidgetStyle::canvasScrollPage(page, QStringLiteral("image-resize-guide-scroll"));
    auto* column = WidgetStyle::columnLayout(content, 14, {20, 20, 20, 20});
    column->addWidget(buildExplanation(content));
    // Cards appear in the order allCases() gives, so reordering them is done there.
    for (const SocialCropPreset preset : SocialCropPresets::allCases())
        column->addWidget(buildCard(preset, content));
    // Takes up spare height, so the cards keep their natural size at the top when the window is
    // taller than the column.
    column->addStretch(1);
    // The stretch gives the page all height left under the top bar.
    layout->addWidget(page, 1);
}

QString CropPresetsGuideSheet::resolutionLine(SocialCropPreset preset)
{
    const qint64 width = SocialCropPresets::outputWidth(preset);
    // The height is derived from the same width, so the pair keeps the preset's ratio: width 1080
    // at 3:4 gives 1440. The arguments fill the placeholders in order, width first.
    return AppLocalization::format(QStringLiteral("推荐分辨率：%lld × %lld 像素"),
                                   {qlonglong(width), qlonglong(SocialCropPresets::outputHeight(preset, width))});
}

QWidget* CropPresetsGuideSheet::buildExplanation(QWidget* parent)
{
    auto* block = WidgetStyle::namedWidget(QStringLiteral("image-resize-guide-explanation"), parent);
    // Tells Qt to paint the style sheet's background on this plain container, which the tint and
    // border rely on.
    block->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the rule to the block itself. A rule without a selector would also
    // reach the child labels and give each a border.
    block->setStyleSheet(QStringLiteral("#image-resize-guide-explanation { background: %1; border: 1px solid %2;"
                                        " border-radius: 14px; }")
                             .arg(WidgetStyle::rgba(AppTheme::teal(), 0.08), WidgetStyle::rgba(AppTheme::teal(), 0.2)));
    auto* layout = WidgetStyle::columnLayout(block, 8, {14, 14, 14, 14});
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(WidgetStyle::symbolLabel(QStringLiteral("sparkles"), 16, AppTheme::teal(), block));
    // The stretch hands the heading the rest of the row beside the symbol, and it wraps within
    // that width.
    header->addWidget(cropGuideText(AppLocalization::string(QStringLiteral("为什么社交平台需要特定比例？")),
                                    AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::teal(), block),
                      1);
    layout->addLayout(header);
    // One key of four lines.
    const QString bodyKey =
        QStringLiteral("社交平台的推荐算法与界面排版对图片比例有显著偏好：\n"
                       "• 最大展示面积：如小红书 3:4 在双列瀑布流中获得比 1:1 多出 33% 的单图高度，"
                       "大幅提升吸睛度与点击转化率；\n"
                       "• 防粗暴盲切：微信头像强制 1:1，长方形图片直接上传会被平台从几何中心盲目截断，"
                       "极易切掉人物发型或重要文字；\n"
                       "• 沉浸全屏：抖音/视频号/壁纸采用 9:16 物理全屏比例，播放时上下无黑边、无毛玻璃色块，"
                       "沉浸感最强。");
    // The adjacent literals join into one string that is looked up as a whole, so changing a
    // single character, even a line break, makes a different key.
    QLabel* body =
        cropGuideText(AppLocalization::string(bodyKey), AppFont::font(AppFont::kFootnote), AppTheme::ink(), block);
    body->setObjectName(QStringLiteral("image-resize-guide-body"));
    layout->addWidget(body);
    return block;
}

QWidget* CropPresetsGuideSheet::buildCard(SocialCropPreset preset, QWidget* parent)
{
    // Goes into the object names and the selector below, so it has to be unique per preset and
    // made of characters an id selector accepts.
    const QString raw = SocialCropPresets::rawValue(preset);
    auto* card = WidgetStyle::namedWidget(QStringLiteral("image-resize-guide-card-%1").arg(raw), parent);
    card->setAttribute(Qt::WA_StyledBackground);
    // Both values are filled in by one arg() call, so the raw value is not searched for
    // placeholders again.
    card->setStyleSheet(QStringLiteral("#image-resize-guide-card-%1 { background: white; border: 1px solid %2;"
                                       " border-radius: 14px; }")
                            .arg(raw, WidgetStyle::rgba(AppTheme::ink(), 0.08)));
    auto* layout = WidgetStyle::columnLayout(card, 10, {14, 14, 14, 14});

    auto* header = new QHBoxLayout;
    header->addWidget(WidgetStyle::symbolLabel(SocialCropPresets::symbolName(preset), 24, cropGuideAccent(), card));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(cropGuideText(AppLocalization::string(SocialCropPresets::platformLabel(preset)),
                                   AppFont::font(AppFont::kSubheadline, QFont::Bold), AppTheme::ink(), card));
    names->addWidget(cropGuideText(AppLocalization::string(SocialCropPresets::subtitle(preset)),
                                   AppFont::font(AppFont::kCaption, QFont::Medium), cropGuideAccent(), card));
    // The names take the spare width, which pushes the ratio badge to the right edge.
    header->addLayout(names, 1);
    // Made without cropGuideText(), so no wrapping is switched on and the ratio stays on one line.
    QLabel* badge = WidgetStyle::textLabel(SocialCropPresets::ratioText(preset),
                                           AppFont::font(AppFont::kSubheadline, QFont::Bold), cropGuideAccent(), card);
    // Unlike the other names in a card this one carries no raw value, so a search by it from the
    // dialog finds one badge per card.
    badge->setObjectName(QStringLiteral("image-resize-guide-ratio"));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px; padding: 4px 10px;")
                             .arg(WidgetStyle::rgba(cropGuideAccent(), 0.12)));
    header->addWidget(badge, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    layout->addWidget(cropGuideText(AppLocalization::string(SocialCropPresets::guideDescription(preset)),
                                    AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card));

    auto* footer = new QHBoxLayout;
    QLabel* resolution = WidgetStyle::textLabel(resolutionLine(preset), AppFont::monospaced(AppFont::kCaption2),
                                                AppTheme::mutedInk(), card);
    resolution->setObjectName(QStringLiteral("image-resize-guide-resolution-%1").arg(raw));
    footer->addWidget(resolution);
    // Keeps the resolution at the left and the button at the right.
    footer->addStretch(1);
    const QString applyText = AppLocalization::string(QStringLiteral("应用此比例"));
    // Button texts treat "&" as a shortcut mark, hence the escaping; the accessible name below
    // uses the plain text.
    auto* apply = new QPushButton(ButtonText::escaped(applyText), card);
    apply->setObjectName(QStringLiteral("image-resize-guide-apply-%1").arg(raw));
    // The visible text is the same on every card, so the ratio is added for screen readers to tell
    // the buttons apart.
    apply->setAccessibleName(applyText + u' ' + SocialCropPresets::ratioText(preset));
    apply->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
    apply->setCursor(Qt::PointingHandCursor);
    apply->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                        " border-radius: 12px; padding: 6px 12px; }")
                             .arg(WidgetStyle::rgba(cropGuideAccent())));
    // The preset is captured by value, because the parameter is gone long before a click.
    connect(apply, &QPushButton::clicked, this, [this, preset] {
        // The choice runs before the sheet closes.
        if (m_onSelectSocialPreset)
            m_onSelectSocialPreset(preset);
        accept();
    });
    footer->addWidget(apply);
    layout->addLayout(footer);
    return card;
}
