/*
 * Builds the enhancement screen as two stacked pages, a welcome page and a workbench, and keeps
 * both in step with the model. The build functions create the widgets once and record the ones
 * that change later; render() then writes the model's state into them and can run again at any
 * time. Clicks and slider moves go to the model rather than straight to other widgets. Sliders are
 * written with their signals blocked, so a render never comes back as user input. Tiles, slider
 * rows and the collapse button remember what they last showed, which spares restyling them when
 * nothing changed.
 */
#include "Features/Enhancement/ImageEnhancementView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/EnhancementPreviewCanvas.h"
#include "Features/Enhancement/EnhancementScreen.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultSlot.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>

#include <algorithm>

namespace {
// The enhancement category's accent, sRGB (0.2, 0.57, 0.88).
QColor enhanceAccent()
{
    return QColor::fromRgbF(0.2f, 0.57f, 0.88f);
}
QColor enhanceIndigo()
{
    return QColor(88, 86, 214);
}
QColor enhanceSecondaryFill()
{
    return QColor::fromRgbF(0.47f, 0.47f, 0.5f, 0.16f);
}

// Object-name words of the tabs, presets and rows, in their declaration order.
const char* const enhanceTabNames[] = {"presets", "light", "color", "texture", "all"};
// Indexed by the preset's enum value in buildPresetCard(), so the words must keep the enum's
// order: Warm is value 3 and gives "image-enhance-preset-warm".
const char* const enhancePresetNames[] = {"original", "clarity", "translucent", "warm",    "cool",      "film",
                                          "japanese", "vibrant", "cinematic",   "vintage", "monochrome"};
// Indexed by the adjustment's enum value in buildSliderRow(). An adjustment without a word here
// would read past the end of the array.
const char* const enhanceRowNames[] = {"brightness", "contrast",    "highlights", "shadows",
                                       "saturation", "temperature", "sharpness"};

// "&" in a text from data would turn into a shortcut marker on a button.
QString enhanceButtonText(const QString& text)
{
    // The copy is needed because replace() changes the string it is called on. "A&B" becomes
    // "A&&B", which a button draws as "A&B"; accessible names are set from the unescaped text
    // instead.
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

QWidget* enhanceSurface(const QString& name, QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(card, enhanceAccent());
    return card;
}

// The text colour is converted here, while the background must arrive as finished style-sheet
// text, such as the result of WidgetStyle::rgba().
QString enhanceCapsuleButtonStyle(const QColor& text, const QString& background)
{
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 11px;"
                          " padding: 5px 9px; font-weight: 600; }")
        .arg(WidgetStyle::rgba(text), background);
}

// The tile's 60-point picture: the thumbnail or the stand-in filling a rounded square, outlined
// in the tint while selected.
QPixmap enhanceTilePicture(const QImage& picture, bool selected, qreal dpr)
{
    // The 60-unit square starts at 2, which leaves a margin of 2 on each side. The outline, 2.5
    // wide and centred on the edge, needs 1.25 of it, and the shadow, moved down by 2, ends
    // exactly at 64.
    const QSizeF side(64, 64);
    // Allocated in device pixels: at a ratio of 1.5 the pixmap is 96 × 96. Setting the ratio on it
    // lets the drawing below keep its 64-unit coordinates.
    QPixmap pixmap((side * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    // A new QPixmap has undefined contents, so it has to be cleared before anything is painted
    // over it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF square(2, 2, 60, 60);
    // A soft shadow under the square, stronger while selected.
    QPainterPath shadow;
    shadow.addRoundedRect(square.translated(0, 2), 12, 12);
    painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, selected ? 0.15f : 0.04f));
    QPainterPath clip;
    clip.addRoundedRect(square, 12, 12);
    // The clip must hold for the picture only. It is restored before the outline is drawn, since
    // the outer half of that line lies outside the clip path and would be cut away.
    painter.save();
    painter.setClipPath(clip);
    if (picture.isNull()) {
        painter.fillRect(square, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f));
    } else {
        // The picture covers the whole square and the clip removes the excess. A 400 × 300 picture
        // becomes 80 × 60; centred on (32, 32) it starts at x = -8, y = 2, so 10 units are lost on
        // the left and on the right.
        const QSizeF filled = QSizeF(picture.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(square.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), picture);
    }
    painter.restore();
    if (selected) {
        // The painter is back to its default state with no brush, so drawing the path adds just
        // the line and leaves the picture visible.
        painter.setPen(QPen(AppTheme::teal(), 2.5));
        painter.drawPath(clip);
    }
    return pixmap;
}
} // namespace

ImageEnhancementView::ImageEnhancementView(ImageEnhancementModel* model, QWidget* parent) : PhotoToolView(model, parent)
{
    present(QStringLiteral("image-enhance-view"), QStringLiteral("图片增强"));
}

void ImageEnhancementView::build()
{
    // Both pages exist from the start, and render() picks one by whether the model has a photo.
    // That is why render() can write to the workbench widgets even while the welcome page is
    // showing.
    m_faces = new QStackedLayout(this);
    m_faces->setContentsMargins(0, 0, 0, 0);
    m_welcome = buildWelcome();
    m_workbench = buildWorkbench();
    m_faces->addWidget(m_welcome);
    m_faces->addWidget(m_workbench);
}

QWidget* ImageEnhancementView::buildWelcome()
{
    auto* page = WidgetStyle::namedWidget(QStringLiteral("image-enhance-welcome"), this);
    auto* content = WidgetStyle::canvasScrollPage(page, QStringLiteral("image-enhance-welcome-scroll"));
    auto* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 120});
    column->addWidget(new ToolScreenHero(QStringLiteral("调整图片观感"),
                                         QStringLiteral("光影、色彩、阴影提亮与高光抑制，支持双指放大与长按对比。"),
                                         QStringLiteral("wand.and.stars"), ToolCategory::Enhancement, std::nullopt,
                                         ImageEnhancementModel::toolID, content));
    addPicker(column, QStringLiteral("选择一张图片"), QStringLiteral("不上传照片，只在设备内安全调整"),
              &ImageEnhancementModel::pickPhoto, content, QStringLiteral("image-enhance-picker"));
    // Has to come after addPicker(), because m_picker is used here at once. Dropped paths go to
    // the model, as does a click on the card.
    m_picker->acceptFileDrops([this](const QStringList& paths) { m_model->dropFiles(paths); });
    column->addStretch(1);
    return page;
}

QWidget* ImageEnhancementView::buildWorkbench()
{
    auto* page = WidgetStyle::namedWidget(QStringLiteral("image-enhance-workbench"), this);
    WidgetStyle::fillWithCanvas(page);
    auto* column = WidgetStyle::columnLayout(page, 0);
    // Kept because render() changes the stretch of the preview section inside this layout when the
    // controls collapse or open.
    m_workbenchColumn = column;

    QWidget* header = buildHeaderBar(page);
    header->setContentsMargins(16, 4, 16, 2);
    column->addWidget(header);

    m_previewSection = new QWidget(page);
    auto* preview = WidgetStyle::columnLayout(m_previewSection, 6, {16, 4, 16, 6});
    m_canvas = new EnhancementPreviewCanvas(m_model, m_previewSection);
    // The canvas takes the spare height of the section, within the limits that render() sets on
    // it; the hint line below gets only what it needs.
    preview->addWidget(m_canvas, 1);
    auto* hints = new QHBoxLayout;
    QLabel* hint =
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("长按画面或右上角对比原图，双指缩放细节。")),
                               AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), m_previewSection);
    hint->setObjectName(QStringLiteral("image-enhance-hint"));
    hint->setWordWrap(true);
    hints->addWidget(hint, 1);
    m_portraitHint = new QLabel(m_previewSection);
    m_portraitHint->setObjectName(QStringLiteral("image-enhance-portrait-hint"));
    auto* portrait = new QHBoxLayout(m_portraitHint);
    portrait->setContentsMargins(0, 0, 0, 0);
    portrait->addWidget(
        EnhancementScreen::symbolRow(QStringLiteral("iphone"), AppLocalization::string(QStringLiteral("竖图自适应")),
                                     AppFont::font(AppFont::kCaption2), AppTheme::teal(), 4, m_portraitHint));
    // A QLabel sizes itself by its own text or picture, not by a layout placed inside it, and this
    // one has neither. Without a minimum taken from the layout, the row could squeeze it to
    // nothing.
    m_portraitHint->setMinimumSize(portrait->sizeHint());
    hints->addWidget(m_portraitHint);
    preview->addLayout(hints);
    column->addWidget(m_previewSection);

    // Everything below the preview sits in this one widget, so that render() can collapse the
    // panel with a single call.
    m_controls = new QWidget(page);
    auto* controls = WidgetStyle::columnLayout(m_controls, 0);
    auto* divider = new QFrame(m_controls);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(AppTheme::ink(), 0.12)));
    // The line gets a row of its own so that it can be inset by 16 on both sides while the scroll
    // area below it keeps the full width.
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(16, 0, 16, 0);
    dividerRow->addWidget(divider);
    controls->addLayout(dividerRow);
    auto* scroll = new QScrollArea(m_controls);
    scroll->setObjectName(QStringLiteral("image-enhance-controls-scroll"));
    // The content follows the width of the viewport. With the horizontal bar switched off, rows
    // that can grow wider than that, the tabs and the preset tiles, are wrapped in sideways strips
    // of their own.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    auto* stack = WidgetStyle::columnLayout(content, 14, {16, 16, 16, 76});
    // The tab bar is part of the scrolled content, so it moves away with the cards instead of
    // staying fixed above them.
    stack->addWidget(buildTabBar(content));
    m_presetCard = buildPresetCard(content);
    stack->addWidget(m_presetCard);
    m_lightCard =
        buildPanelCard(QStringLiteral("image-enhance-light"), QStringLiteral("光影明暗"),
                       QStringLiteral("sun.max.fill"), EnhancementAdjustments::lightAndTone(), false, content);
    m_colorCard = buildPanelCard(QStringLiteral("image-enhance-color"), QStringLiteral("色彩氛围"),
                                 QStringLiteral("paintpalette.fill"), EnhancementAdjustments::colorAndAtmosphere(),
                                 false, content);
    m_textureCard =
        buildPanelCard(QStringLiteral("image-enhance-texture"), QStringLiteral("细节质感"),
                       QStringLiteral("waveform.path.ecg"), EnhancementAdjustments::textureAndDetail(), true, content);
    // This order is the one seen under the All tab, where the cards stand below each other after
    // the presets.
    for (QWidget* card : {m_lightCard, m_colorCard, m_textureCard})
        stack->addWidget(card);
    // The action button and the result slot are added to the scrolled column, not to a card, so
    // switching tabs leaves them in place. They disappear only together with the whole panel.
    addActionButton(
        stack, QStringLiteral("生成增强图片"), QStringLiteral("wand.and.stars"), QStringLiteral("image-enhance-action"),
        [this] { m_model->enhance(); }, content);
    addResultSlot(stack, ProcessingResultSlot::WhenEmpty::Hides, content, QStringLiteral("image-enhance-results"));
    stack->addStretch(1);
    controls->addWidget(scroll, 1);
    // The controls have stretch 1 and the preview section has none yet, so spare height goes to
    // the controls until render() decides otherwise.
    column->addWidget(m_controls, 1);
    return page;
}

QWidget* ImageEnhancementView::buildHeaderBar(QWidget* parent)
{
    auto* bar = WidgetStyle::namedWidget(QStringLiteral("image-enhance-header"), parent);
    auto* row = new QHBoxLayout(bar);
    row->addWidget(EnhancementScreen::symbolRow(
        QStringLiteral("sparkles"), AppLocalization::string(QStringLiteral("实时调色工作台")),
        AppFont::font(AppFont::kCaption, QFont::Bold), enhanceAccent(), 4, bar));
    row->addStretch(1);
    // Text, accessible name and icon are left to render(), since they depend on whether the panel
    // is collapsed.
    m_collapseToggle = new QPushButton(bar);
    m_collapseToggle->setObjectName(QStringLiteral("image-enhance-collapse"));
    m_collapseToggle->setFont(AppFont::font(AppFont::kCaption2, QFont::DemiBold));
    m_collapseToggle->setCursor(Qt::PointingHandCursor);
    m_collapseToggle->setStyleSheet(
        enhanceCapsuleButtonStyle(AppTheme::ink(), WidgetStyle::rgba(enhanceSecondaryFill())));
    connect(m_collapseToggle, &QPushButton::clicked, m_model, &ImageEnhancementModel::toggleControlsPanel);
    row->addWidget(m_collapseToggle);
    const QString changeText = AppLocalization::string(QStringLiteral("更换图片"));
    auto* change = new QPushButton(enhanceButtonText(changeText), bar);
    change->setObjectName(QStringLiteral("image-enhance-change-photo"));
    change->setAccessibleName(changeText);
    change->setFont(AppFont::font(AppFont::kCaption2, QFont::DemiBold));
    change->setCursor(Qt::PointingHandCursor);
    change->setIcon(SymbolImage::icon(QStringLiteral("photo.badge.arrow.forward"), AppTheme::teal()));
    change->setStyleSheet(enhanceCapsuleButtonStyle(AppTheme::teal(), WidgetStyle::rgba(AppTheme::teal(), 0.12)));
    connect(change, &QPushButton::clicked, m_model, &ImageEnhancementModel::pickPhoto);
    row->addWidget(change);
    return bar;
}

QWidget* ImageEnhancementView::buildTabBar(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = WidgetStyle::rowLayout(row, 8, {2, 0, 2, 0});
    for (const EnhancementControlTab tab : EnhancementControlTabs::allCases()) {
        const QString label = AppLocalization::string(EnhancementControlTabs::rawValue(tab));
        auto* button = new QPushButton(enhanceButtonText(label), row);
        // Built from a fixed word rather than the label, so the object name stays the same in
        // every language.
        button->setObjectName(
            QStringLiteral("image-enhance-tab-%1").arg(QLatin1String(enhanceTabNames[qsizetype(tab)])));
        button->setAccessibleName(label);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
        // One icon with two pictures: Qt uses the On pixmap while the button is checked. It is
        // white to match the checked text colour in the style sheet below, and the Off one has the
        // ink of the unchecked text.
        QIcon icon;
        const QString symbol = EnhancementControlTabs::symbolName(tab);
        icon.addPixmap(QPixmap::fromImage(SymbolImage::image(symbol, QSize(11, 11), AppTheme::ink(), 2.0)),
                       QIcon::Normal, QIcon::Off);
        icon.addPixmap(QPixmap::fromImage(SymbolImage::image(symbol, QSize(11, 11), Qt::white, 2.0)), QIcon::Normal,
                       QIcon::On);
        button->setIcon(icon);
        button->setIconSize(QSize(11, 11));
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                             " border-radius: 14px; padding: 7px 12px; }"
                                             "QPushButton:checked { color: white; background: %3; }")
                                  .arg(WidgetStyle::rgba(AppTheme::ink()), WidgetStyle::rgba(enhanceSecondaryFill()),
                                       WidgetStyle::rgba(enhanceAccent())));
        // A checkable button flips its own check mark before clicked arrives. Calling render()
        // here writes the marks again from the model's state, so they agree with it even when the
        // click did not change the selection.
        connect(button, &QPushButton::clicked, this, [this, tab] {
            m_model->selectControlTab(tab);
            render();
        });
        m_tabs.append({tab, button});
        layout->addWidget(button);
    }
    QList<QPushButton*> tabButtons;
    // A plain range loop over a non-const QList could detach it and copy the data; as_const
    // prevents that.
    for (const auto& entry : std::as_const(m_tabs))
        tabButtons << entry.second;
    ChoiceGroup::present(row, tabButtons, AppLocalization::string(QStringLiteral("image-enhance.tabs")));
    layout->addStretch(1);
    // The caller gets the strip around the row, and that is the widget to put into a layout, not
    // the row itself.
    return WidgetStyle::sidewaysStrip(row, QStringLiteral("image-enhance-tabs"), parent);
}

QWidget* ImageEnhancementView::buildPresetCard(QWidget* parent)
{
    QWidget* card = enhanceSurface(QStringLiteral("image-enhance-presets"), parent);
    auto* layout = WidgetStyle::columnLayout(card, 10, {16, 16, 16, 16});
    auto* header = new QHBoxLayout;
    header->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("风格滤镜预设")),
                                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                             card));
    header->addStretch(1);
    const QString autoText = AppLocalization::string(QStringLiteral("AI 智能优化"));
    auto* autoButton = new QPushButton(enhanceButtonText(autoText), card);
    autoButton->setObjectName(QStringLiteral("image-enhance-auto"));
    autoButton->setAccessibleName(autoText);
    autoButton->setCursor(Qt::PointingHandCursor);
    autoButton->setFont(AppFont::font(AppFont::kCaption, QFont::Bold));
    autoButton->setIcon(SymbolImage::icon(QStringLiteral("wand.and.stars"), Qt::white));
    autoButton->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; border-radius: 12px;"
                                             " padding: 5px 10px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                             " stop:0 %1, stop:1 %2); }")
                                  .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(enhanceIndigo())));
    connect(autoButton, &QPushButton::clicked, m_model, &ImageEnhancementModel::applyAutoEnhance);
    header->addWidget(autoButton);
    layout->addLayout(header);

    auto* strip = new QWidget(card);
    auto* tiles = WidgetStyle::rowLayout(strip, 12, {0, 4, 0, 4});
    for (const ImageEnhancementPreset preset : ImageEnhancementPresets::allCases()) {
        // Only the preset is given here. The button follows below, and the picture is drawn later
        // by renderTiles().
        PresetTile tile{preset};
        const QString title = ImageEnhancementPresets::title(preset);
        tile.button = new QToolButton(strip);
        tile.button->setObjectName(
            QStringLiteral("image-enhance-preset-%1").arg(QLatin1String(enhancePresetNames[qsizetype(preset)])));
        tile.button->setAccessibleName(title);
        tile.button->setText(enhanceButtonText(title));
        tile.button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Equal to the size that enhanceTilePicture() draws, so the picture is shown without being
        // scaled.
        tile.button->setIconSize(QSize(64, 64));
        tile.button->setAutoRaise(true);
        tile.button->setCursor(Qt::PointingHandCursor);
        // A fixed size, so the strip is as tall as a tile before the first picture arrives.
        const QFontMetrics titleMetrics(AppFont::font(AppFont::kCaption, QFont::Bold));
        // Measured in the bold font because renderTiles() makes the selected title bold, and the
        // tile must not be too narrow then. A title 50 wide gives max(72, 60) = 72, one 80 wide
        // gives 90. With a title 15 high the tile is 64 + 6 + 15 + 8 = 93 tall.
        tile.button->setFixedSize(std::max(72, titleMetrics.horizontalAdvance(title) + 10),
                                  64 + 6 + titleMetrics.height() + 8);
        // With the model as context object, Qt drops the connection when the model is destroyed.
        // The preset is captured by value because the loop variable is gone by the time of a
        // click.
        connect(tile.button, &QToolButton::clicked, m_model, [this, preset] { m_model->apply(preset); });
        tiles->addWidget(tile.button);
        // Comes last because the list stores a copy: a field set on the local tile after this
        // would not reach renderTiles().
        m_tiles.append(tile);
    }
    tiles->addStretch(1);
    layout->addWidget(WidgetStyle::sidewaysStrip(strip, QStringLiteral("image-enhance-preset-strip"), card));
    return card;
}

// Builds one card for a group of adjustments. buildSliderRow() also enters each row in m_rows,
// which is how render() finds the sliders whichever card they are on, so the grouping can change
// without touching render().
QWidget* ImageEnhancementView::buildPanelCard(const QString& name, const QString& header, const QString& symbol,
                                              const QList<EnhancementAdjustment>& rows, bool withResetAll,
                                              QWidget* parent)
{
    QWidget* card = enhanceSurface(name, parent);
    auto* layout = WidgetStyle::columnLayout(card, 12, {16, 16, 16, 16});
    layout->addWidget(EnhancementScreen::symbolRow(symbol, AppLocalization::string(header),
                                                   AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                                   enhanceAccent(), 4, card),
                      0, Qt::AlignLeft);
    for (const EnhancementAdjustment adjustment : rows)
        layout->addWidget(buildSliderRow(adjustment, card));
    // The texture card alone asks for this button. As that card is the last one, the button stands
    // below all the sliders under the All tab.
    if (withResetAll) {
        const QString text = AppLocalization::string(QStringLiteral("一键还原全部参数"));
        auto* reset = new QPushButton(enhanceButtonText(text), card);
        reset->setObjectName(QStringLiteral("image-enhance-reset-all"));
        reset->setAccessibleName(text);
        reset->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
        reset->setIcon(SymbolImage::icon(QStringLiteral("arrow.counterclockwise"), AppTheme::teal()));
        connect(reset, &QPushButton::clicked, m_model, &ImageEnhancementModel::resetAll);
        layout->addSpacing(4);
        layout->addWidget(reset, 0, Qt::AlignLeft);
    }
    return card;
}

// Builds the title that doubles as a reset button, the value text, the slider and an optional
// hint. The value text, the slider position and the visibility of the reset symbol are filled in
// by render().
QWidget* ImageEnhancementView::buildSliderRow(EnhancementAdjustment adjustment, QWidget* parent)
{
    const EnhancementAdjustmentRow& r = EnhancementAdjustments::row(adjustment);
    const QString title = AppLocalization::string(r.title);
    // Serves as the row's own name and as the prefix for its parts: with the word "contrast" the
    // slider is called "image-enhance-row-contrast-slider".
    const QString key =
        QStringLiteral("image-enhance-row-%1").arg(QLatin1String(enhanceRowNames[qsizetype(adjustment)]));
    auto* row = WidgetStyle::namedWidget(key, parent);
    auto* column = WidgetStyle::columnLayout(row, 4);
    auto* line = new QHBoxLayout;
    SliderRow widgets{adjustment};
    auto* titleButton = new QPushButton(row);
    titleButton->setObjectName(key + QStringLiteral("-reset"));
    titleButton->setAccessibleName(title);
    titleButton->setFlat(true);
    titleButton->setCursor(Qt::PointingHandCursor);
    titleButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    // The button has no text of its own; a title label and a symbol label laid out inside it do
    // the drawing, which lets render() hide the symbol alone.
    auto* titleRow = WidgetStyle::rowLayout(titleButton, 4);
    QLabel* titleLabel = WidgetStyle::textLabel(title, AppFont::font(AppFont::kSubheadline, QFont::Medium),
                                                AppTheme::ink(), titleButton);
    // Mouse events on this label, and on the symbol below, pass to the button underneath, so a
    // click on either one counts as a click on the button.
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(titleLabel);
    const QFont caption2 = AppFont::font(AppFont::kCaption2);
    widgets.resetSymbol = WidgetStyle::symbolLabel(QStringLiteral("arrow.counterclockwise.circle.fill"),
                                                   QFontMetrics(caption2).height(), AppTheme::teal(), titleButton);
    widgets.resetSymbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(widgets.resetSymbol);
    // A push button sizes itself by its own text and icon, and this one has neither, so its
    // minimum comes from the inner layout. It is read after both labels are in, so the symbol is
    // counted as well as the title.
    titleButton->setMinimumSize(titleRow->sizeHint());
    connect(titleButton, &QPushButton::clicked, m_model, [this, adjustment] { m_model->resetAdjustment(adjustment); });
    line->addWidget(titleButton);
    line->addStretch(1);
    widgets.value = EnhancementScreen::renderedLabel(key + QStringLiteral("-value"),
                                                     AppFont::monospaced(AppFont::kCaption), AppTheme::mutedInk(), row);
    line->addWidget(widgets.value);
    column->addLayout(line);
    widgets.slider = new QSlider(Qt::Horizontal, row);
    widgets.slider->setObjectName(key + QStringLiteral("-slider"));
    widgets.slider->setAccessibleName(title);
    // The slider counts whole steps from 0, and EnhancementAdjustments converts between steps and
    // real values. The range is set before the connection below, so setting it cannot send a value
    // to the model.
    widgets.slider->setRange(0, EnhancementAdjustments::sliderSteps(adjustment));
    // Every position the user passes is a new value; the model's own writes come in blocked.
    connect(widgets.slider, &QSlider::valueChanged, m_model, [this, adjustment](int position) {
        m_model->setAdjustment(adjustment, EnhancementAdjustments::valueAtSliderPosition(adjustment, position));
    });
    column->addWidget(widgets.slider);
    if (!r.hint.isEmpty()) {
        QLabel* hint = WidgetStyle::textLabel(AppLocalization::string(r.hint), caption2, AppTheme::mutedInk(), row);
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    // The list stores a copy, so this must follow the creation of the label, the symbol and the
    // slider that render() reaches through it.
    m_rows.append(widgets);
    return row;
}

void ImageEnhancementView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The canvas height is worked out from the height of this view, so a resize needs a render
    // even though the model's state is the same.
    render();
}

// Redraws a tile only when its picture or its selection differs from what it last showed. render()
// calls this on every pass, including each step of a window resize, and painting all the pixmaps
// anew each time would be wasted work.
void ImageEnhancementView::renderTiles()
{
    const ImageEnhancementModel::State& s = m_model->state();
    const qreal dpr = devicePixelRatioF();
    for (PresetTile& tile : m_tiles) {
        const auto found = s.presetThumbnails.find(tile.preset);
        // The thumbnail, else the photo itself, else a grey square.
        const QImage picture = found != s.presetThumbnails.end() ? found->second : s.previewImage;
        const bool selected = s.selectedPreset == tile.preset;
        // Copies of a QImage share one cacheKey, so a new picture is noticed without comparing
        // pixels. A tile that shows the photo itself has the photo's key; once its thumbnail
        // arrives the key differs and the tile is redrawn.
        if (picture.cacheKey() != tile.pictureKey || selected != tile.selected) {
            tile.pictureKey = picture.cacheKey();
            tile.selected = selected;
            tile.button->setIcon(QIcon(enhanceTilePicture(picture, selected, dpr)));
            tile.button->setStyleSheet(
                QStringLiteral("QToolButton { border: none; background: transparent; color: %1; font-weight: %2; }")
                    .arg(WidgetStyle::rgba(selected ? AppTheme::teal() : AppTheme::ink()),
                         selected ? QStringLiteral("700") : QStringLiteral("500")));
            tile.button->setFont(AppFont::font(AppFont::kCaption, selected ? QFont::Bold : QFont::Medium));
        }
    }
}

// Brings all widgets in line with the model's current state. It uses the widgets without null
// checks, so build() must have run before. Apart from the remembered values it keeps no state of
// its own, and a second call with the same model state shows the same screen.
void ImageEnhancementView::render()
{
    const ImageEnhancementModel::State& s = m_model->state();
    m_faces->setCurrentWidget(m_model->hasPhoto() ? m_workbench : m_welcome);
    setWindowTitle(AppLocalization::string(QStringLiteral("图片增强")));

    const bool collapsed = s.isControlsPanelCollapsed;
    // Compares with what the button last showed, so its icon is not made again on each pass.
    if (m_shownCollapsed != int(collapsed)) {
        m_shownCollapsed = int(collapsed);
        // The text names what a click will bring, not the present state: a collapsed panel offers
        // to open the controls, an open one offers the large view.
        const QString toggleText =
            AppLocalization::string(collapsed ? QStringLiteral("展开调色板") : QStringLiteral("大图视窗"));
        m_collapseToggle->setText(enhanceButtonText(toggleText));
        m_collapseToggle->setAccessibleName(toggleText);
        m_collapseToggle->setIcon(SymbolImage::icon(collapsed ? QStringLiteral("slider.horizontal.3")
                                                              : QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                                    AppTheme::ink()));
    }
    // Having a photo is enough for the workbench page, but this section also waits until there is
    // an image to draw.
    m_previewSection->setVisible(!m_model->displayedImage().isNull());
    // Collapsed, the canvas takes what the header and hint leave of its height, at most the
    // height the layout rule gives; otherwise exactly that height.
    const int canvasHeight = int(m_model->previewHeight(height()));
    // If the layout rule gives 300.7, the cast cuts it to 300. Open, minimum and maximum are both
    // 300 and the canvas is fixed; collapsed, it may lie anywhere from 160 to 300.
    m_canvas->setMinimumHeight(collapsed ? 160 : canvasHeight);
    m_canvas->setMaximumHeight(canvasHeight);
    // Collapsed, the preview section takes over the height freed by the hidden controls. At 0 the
    // spare height goes to the controls, which have stretch 1.
    m_workbenchColumn->setStretchFactor(m_previewSection, collapsed ? 1 : 0);
    m_canvas->render();
    m_portraitHint->setVisible(m_model->isPortrait());
    m_controls->setVisible(!collapsed);

    // setChecked() does not emit clicked, the signal the tabs act on, so writing the marks here
    // cannot select a tab in the model.
    for (const auto& [tab, button] : std::as_const(m_tabs))
        button->setChecked(tab == s.selectedControlTab);
    const EnhancementControlTab tab = s.selectedControlTab;
    // All shows the four cards together; each of the other tabs matches exactly one of the
    // conditions below.
    const bool all = tab == EnhancementControlTab::All;
    m_presetCard->setVisible(all || tab == EnhancementControlTab::Presets);
    m_lightCard->setVisible(all || tab == EnhancementControlTab::Light);
    m_colorCard->setVisible(all || tab == EnhancementControlTab::Color);
    m_textureCard->setVisible(all || tab == EnhancementControlTab::Texture);

    const QLocale locale = AppLocalization::selectedLocale();
    for (SliderRow& row : m_rows) {
        // Taken from the settings and not from the slider, so the text is not limited to values
        // that fall on a slider step.
        const float value = EnhancementAdjustments::value(s.settings, row.adjustment);
        const bool changed = EnhancementAdjustments::isChanged(row.adjustment, value);
        row.value->setText(EnhancementAdjustments::valueText(row.adjustment, value, locale));
        // Symbol and colour are touched only when isChanged() gives a different answer than last
        // time. While a value moves about away from that border, just its text is rewritten.
        if (row.changed != int(changed)) {
            row.changed = int(changed);
            row.resetSymbol->setVisible(changed);
            WidgetStyle::setTextColor(row.value, changed ? AppTheme::teal() : AppTheme::mutedInk());
        }
        // Without the blocker, setValue() would emit valueChanged and the handler from
        // buildSliderRow() would write the value back to the model after a trip through whole
        // steps, which could shift a preset's exact number. The slider still moves on screen, and
        // the block ends with each turn of the loop.
        const QSignalBlocker blocker(row.slider);
        row.slider->setValue(EnhancementAdjustments::sliderPosition(row.adjustment, value));
    }
    renderTiles();

    m_action->setTitleText(m_model->actionTitle());
    // Disabled while an export runs, so this button cannot start a second one on top of it.
    m_action->setActionDisabled(s.isProcessing);
    // The handler given to the slot starts the export again. It holds the model through a
    // QPointer, which becomes null when the model is destroyed, so a call that comes too late does
    // nothing.
    m_resultSlot->present(s.resultPath, QStringLiteral("增强图片已生成"), s.resultInputPath,
                          [model = QPointer<ImageEnhancementModel>(m_model)] {
                              if (model)
                                  model->enhance();
                          });
    followError();
}
