/*
 * Builds the crop and resize page out of Qt widgets and keeps it in step with a CropModel. build()
 * creates the widgets and keeps pointers to those that change later. Clicks, typing and dropped
 * files become calls on the model, and render() writes the model's state back into the widgets.
 * render() uses those pointers without null checks, so build() has to run first. The full-screen
 * editor and the guide are driven by flags in that state: a click raises the flag, render() sees
 * it and opens the dialog, and finishing the dialog lowers it again.
 */
#include "Features/Enhancement/ImageResizeView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/CropCanvas.h"
#include "Features/Enhancement/CropPresetsGuideSheet.h"
#include "Features/Enhancement/EnhancementScreen.h"
#include "Features/Enhancement/ImageFullScreenCropView.h"
#include "Features/Enhancement/ImageResizeService.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultSlot.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

namespace {
QColor resizeAccent()
{
    return AppTheme::accent(ToolCategory::Enhancement);
}

// Contents and layout are left to the caller, which adds its own row or column to the returned
// card.
QWidget* resizeSurface(const QString& name, QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(card, resizeAccent());
    return card;
}

QString chipStyle()
{
    // The multi-argument arg() replaces every occurrence of a marker, so the accent passed once as
    // %4 colours both the background and the border of a checked chip.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                          " padding: 5px 10px; }"
                          "QPushButton:checked { background: %4; color: white; border-color: %4; font-weight: 700; }")
        .arg(WidgetStyle::rgba(Qt::white, 0.7), WidgetStyle::rgba(AppTheme::ink()),
             WidgetStyle::rgba(AppTheme::ink(), 0.12), WidgetStyle::rgba(resizeAccent()));
}

// "&" in a data text would turn into a shortcut marker on a button.
QString resizeButtonText(const QString& text)
{
    // replace() edits in place, so it works on a copy of the const argument. "A&B" becomes "A&&B",
    // which the button draws as "A&B". Accessible names are set from the text before this step,
    // because nothing would turn the doubled sign back there.
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

// A capsule button that opens the presets guide.
QPushButton* resizeGuideEntry(const QString& name, const QString& text, const QString& symbol, const QFont& font,
                              bool filled, QWidget* parent)
{
    // The button gets no text or icon of its own: symbol and label are child widgets in a layout
    // on top of it. That is why the accessible name is set by hand here and the minimum size is
    // taken from the layout at the end.
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 11px;"
                                         " padding: %2; }")
                              .arg(filled ? WidgetStyle::rgba(resizeAccent(), 0.12) : QStringLiteral("transparent"),
                                   filled ? QStringLiteral("5px 10px") : QStringLiteral("0px")));
    auto* layout =
        WidgetStyle::rowLayout(button, 4, {filled ? 10 : 0, filled ? 5 : 0, filled ? 10 : 0, filled ? 5 : 0});
    if (!symbol.isEmpty())
        layout->addWidget(WidgetStyle::symbolLabel(symbol, QFontMetrics(font).height() - 2, resizeAccent(), button));
    QLabel* label = WidgetStyle::textLabel(text, font, resizeAccent(), button);
    // Mouse events over the text are delivered to the button underneath instead of the label.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    // QPushButton computes its size hint from its own text and icon, which are empty here, so
    // without this minimum a surrounding layout could squeeze the capsule below its contents. It
    // is measured once, so it has to come after the children are added.
    button->setMinimumSize(layout->sizeHint());
    return button;
}
} // namespace

ImageResizeView::ImageResizeView(CropModel* model, QWidget* parent) : PhotoToolView(model, parent)
{
    present(QStringLiteral("image-resize-view"), QStringLiteral("图片裁剪与尺寸"));
}

void ImageResizeView::build()
{
    auto* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("image-resize-scroll"));
    // The page builder hands back the content widget, not the scroll area, so that one is looked
    // up by the object name passed just above; the two strings have to stay equal. If nothing is
    // found m_scroll is null, and settlePageLayout() leaves the scroll area out.
    m_scroll = findChild<QScrollArea*>(QStringLiteral("image-resize-scroll"));
    m_column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 120});

    m_column->addWidget(new ToolScreenHero(QStringLiteral("裁剪并调整图片尺寸"),
                                           QStringLiteral("支持旋转校正、自由交互裁切框与社交常用预设，本地高效导出。"),
                                           QStringLiteral("crop"), ToolCategory::Enhancement, std::nullopt,
                                           CropModel::toolID, content));
    addPicker(m_column, QStringLiteral("选择一张图片"), QStringLiteral("选择后可设置输出尺寸、旋转或拖动裁切框"),
              &CropModel::pickPhoto, content);
    m_picker->acceptFileDrops([this](const QStringList& paths) { m_model->dropFiles(paths); });

    // The editing controls share this one container so that render() can show or hide them with a
    // single call, depending on whether a photo is loaded. The picker and the result slot are
    // placed in the column outside it.
    m_editing = new QWidget(content);
    auto* editing = WidgetStyle::columnLayout(m_editing, 20);
    editing->addWidget(buildPreviewSection(m_editing));
    editing->addWidget(buildRotationRow(m_editing));
    editing->addWidget(buildPresetSection(m_editing));
    editing->addWidget(buildSizeSection(m_editing));
    addActionButton(
        editing, QStringLiteral("裁剪并导出 JPG"), QStringLiteral("crop"), QStringLiteral("image-resize-action"),
        [this] { m_model->resize(); }, m_editing);
    m_column->addWidget(m_editing);

    addResultSlot(m_column, ProcessingResultSlot::WhenEmpty::Hides, content, QStringLiteral("image-resize-results"));
    // Takes up spare height when the page is taller than its contents, so the sections stay
    // together at the top.
    m_column->addStretch(1);
}

// Makes one checkable ratio chip. label is a localization key, translated here: the button shows
// the translation with "&" escaped, and the accessible name gets it unescaped. An empty symbol
// gives a chip without an icon, as for the free ratio. The caller adds the chip to a layout and
// keeps the pointer, since render() sets the checked state later.
QPushButton* ImageResizeView::chip(const QString& objectName, const QString& label, const QString& symbol,
                                   std::function<void()> action, QWidget* parent)
{
    auto* button = new QPushButton(resizeButtonText(AppLocalization::string(label)), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(AppLocalization::string(label));
    button->setCheckable(true);
    button->setFont(AppFont::font(AppFont::kCaption));
    button->setStyleSheet(chipStyle());
    button->setCursor(Qt::PointingHandCursor);
    if (!symbol.isEmpty()) {
        // Grey on the light chip, white on the selected blue one.
        QIcon icon;
        // QIcon chooses between these pixmaps by the button's checked state, Off for unchecked and
        // On for checked, so setChecked() in render() recolours the symbol with no further code.
        icon.addPixmap(QPixmap::fromImage(SymbolImage::image(symbol, QSize(12, 12), AppTheme::mutedInk(), 2.0)),
                       QIcon::Normal, QIcon::Off);
        icon.addPixmap(QPixmap::fromImage(SymbolImage::image(symbol, QSize(12, 12), Qt::white, 2.0)), QIcon::Normal,
                       QIcon::On);
        button->setIcon(icon);
        button->setIconSize(QSize(12, 12));
    }
    // The model decides what is selected; a click only runs the action.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        action();
        // Qt has already flipped the checked state when clicked arrives. A click on the selected
        // chip would therefore leave it unchecked if the model had nothing to change, and this
        // call sets it back from the model.
        render();
    });
    return button;
}

// Stacks a header, the scrolling chips, the canvas with the zoom bar floating on it, and a hint.
// It fills the chip, canvas, zoom bar and hint members, which render() later uses; the hint has no
// text until then.
QWidget* ImageResizeView::buildPreviewSection(QWidget* parent)
{
    auto* section = WidgetStyle::namedWidget(QStringLiteral("image-resize-preview-section"), parent);
    auto* layout = WidgetStyle::columnLayout(section, 10);

    auto* header = new QHBoxLayout;
    header->addWidget(
        EnhancementScreen::symbolRow(QStringLiteral("crop"), AppLocalization::string(QStringLiteral("实时裁切预览")),
                                     AppFont::font(AppFont::kCaption, QFont::DemiBold), resizeAccent(), 4, section));
    header->addStretch(1);
    const QString fullScreenText = AppLocalization::string(QStringLiteral("全屏专业裁切"));
    auto* fullScreen = new QPushButton(resizeButtonText(fullScreenText), section);
    fullScreen->setObjectName(QStringLiteral("image-resize-full-screen"));
    fullScreen->setAccessibleName(fullScreenText);
    fullScreen->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
    fullScreen->setIcon(SymbolImage::icon(QStringLiteral("arrow.up.left.and.arrow.down.right"), Qt::white));
    fullScreen->setCursor(Qt::PointingHandCursor);
    fullScreen->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                             " border-radius: 7px; padding: 4px 10px; }")
                                  .arg(WidgetStyle::rgba(resizeAccent())));
    // The click just raises a flag in the model. The dialog is opened by render(), which also
    // checks that a photo is loaded and that no editor is open yet.
    connect(fullScreen, &QPushButton::clicked, this, [this] { m_model->setFullScreenCropPresented(true); });
    header->addWidget(fullScreen);
    auto* recentre = new QPushButton(AppLocalization::string(QStringLiteral("恢复居中")), section);
    recentre->setObjectName(QStringLiteral("image-resize-recentre"));
    recentre->setFlat(true);
    recentre->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
    // Connected straight to the model, with no render() call as the chips have: this button is not
    // checkable, so a click leaves no state on it that would need to be put back.
    connect(recentre, &QPushButton::clicked, m_model, &CropModel::recentre);
    header->addWidget(recentre);
    layout->addLayout(header);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_freeChip = chip(
        QStringLiteral("image-resize-chip-free"), QStringLiteral("自由比例"), QString(),
        [this] { m_model->chooseFreeRatio(); }, section);
    m_originalChip = chip(
        QStringLiteral("image-resize-chip-original"), QStringLiteral("原图比例"), QStringLiteral("photo"),
        [this] { m_model->applyOriginalRatio(); }, section);
    m_avatarChip = chip(
        QStringLiteral("image-resize-chip-avatar"), QStringLiteral("1:1 方形"), QStringLiteral("square"),
        [this] { m_model->applyAvatarPreset(); }, section);
    chips->addWidget(m_freeChip);
    chips->addWidget(m_originalChip);
    chips->addWidget(m_avatarChip);
    for (const SocialCropPreset preset : SocialCropPresets::allCases()) {
        if (preset == SocialCropPreset::Square) // the 1:1 chip is the avatar size instead
            continue;
        QPushButton* button = chip(
            QStringLiteral("image-resize-chip-%1").arg(SocialCropPresets::rawValue(preset)),
            SocialCropPresets::chipTitle(preset), SocialCropPresets::symbolName(preset),
            [this, preset] { m_model->applySocialPreset(preset); }, section);
        // Keeps the preset beside its button so that render() can ask the model about each one.
        // The square has no entry here, although it does get a card in the preset grid.
        m_socialChips.append({preset, button});
        chips->addWidget(button);
    }
    chips->addStretch(1);
    // The strip scrolls a widget, not a layout, so the chips need a container. setLayout() gives
    // the container ownership of the row and makes the chips its children instead of the
    // section's, so they move with it when scrolled.
    auto* chipRow = new QWidget(section);
    chipRow->setLayout(chips);
    QScrollArea* chipScroll = WidgetStyle::sidewaysStrip(chipRow, QStringLiteral("image-resize-ratio-bar"), section);
    layout->addWidget(chipScroll);

    m_canvas = new CropCanvas(m_model, CropCanvasStyle::screen(), section);
    // A layout on the canvas itself makes the zoom bar float over the picture instead of taking up
    // a row of the section. The stretch added after the bar keeps it at the top.
    auto* canvasLayout = new QVBoxLayout(m_canvas);
    canvasLayout->setContentsMargins(0, 8, 0, 0);
    auto* zoomBar = WidgetStyle::namedWidget(QStringLiteral("image-resize-zoom-bar"), m_canvas);
    zoomBar->setStyleSheet(QStringLiteral("#image-resize-zoom-bar { background: %1; border-radius: 14px; }")
                               .arg(WidgetStyle::rgba(Qt::white, 0.85)));
    auto* zoom = WidgetStyle::rowLayout(zoomBar, 8, {12, 6, 12, 6});
    // Each call adds its button to the bar at once, so the order of the calls is the order on
    // screen, with the percent label added by hand between zoom out and zoom in. text is shown as
    // given and has to be translated by the caller, while accessible is translated here. slot is
    // auto so that a CropModel member function can be passed directly.
    const auto zoomButton = [&](const QString& name, const QString& text, const QString& accessible, auto slot) {
        auto* button = new QPushButton(text, zoomBar);
        button->setObjectName(name);
        button->setAccessibleName(AppLocalization::string(accessible));
        button->setFlat(true);
        button->setFont(AppFont::font(AppFont::kCaption2, QFont::Medium));
        connect(button, &QPushButton::clicked, m_model, slot);
        zoom->addWidget(button);
        return button;
    };
    m_zoomBar.zoomOut =
        zoomButton(QStringLiteral("image-resize-zoom-out"), QString(), QStringLiteral("缩小"), &CropModel::zoomOut);
    // The button has an empty text, so the accessible name given above is what tells a screen
    // reader its purpose.
    m_zoomBar.zoomOut->setIcon(SymbolImage::icon(QStringLiteral("minus"), AppTheme::ink()));
    m_zoomBar.percent =
        EnhancementScreen::renderedLabel(QStringLiteral("image-resize-zoom-percent"),
                                         AppFont::font(AppFont::kCaption2, QFont::DemiBold), AppTheme::ink(), zoomBar);
    // Texts narrower than this take the same room, so the buttons after the label do not shift
    // while the number changes.
    m_zoomBar.percent->setMinimumWidth(36);
    m_zoomBar.percent->setAlignment(Qt::AlignCenter);
    zoom->addWidget(m_zoomBar.percent);
    m_zoomBar.zoomIn =
        zoomButton(QStringLiteral("image-resize-zoom-in"), QString(), QStringLiteral("放大"), &CropModel::zoomIn);
    m_zoomBar.zoomIn->setIcon(SymbolImage::icon(QStringLiteral("plus"), AppTheme::ink()));
    m_zoomBar.reset =
        zoomButton(QStringLiteral("image-resize-zoom-reset"), AppLocalization::string(QStringLiteral("缩放复位")),
                   QStringLiteral("缩放复位"), &CropModel::resetZoomAndPan);
    // The returned pointer is dropped on purpose: this button is not part of m_zoomBar, so
    // m_zoomBar.render() is not given it to update.
    zoomButton(QStringLiteral("image-resize-fill"), AppLocalization::string(QStringLiteral("铺满全图")),
               QStringLiteral("铺满全图"), &CropModel::fillWholeImage);
    canvasLayout->addWidget(zoomBar, 0, Qt::AlignHCenter | Qt::AlignTop);
    canvasLayout->addStretch(1);
    layout->addWidget(m_canvas);

    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(6);
    hintRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("hand.draw"), 12, resizeAccent(), section), 0,
                       Qt::AlignTop);
    m_hint = EnhancementScreen::renderedLabel(QStringLiteral("image-resize-hint"), AppFont::font(AppFont::kFootnote),
                                              AppTheme::mutedInk(), section, EnhancementScreen::Lines::Wrapped);
    hintRow->addWidget(m_hint, 1);
    layout->addLayout(hintRow);
    return section;
}

// The turn button and its undo both call the model directly. Only the undo button is kept as a
// member, because render() disables it while rotationTurns is 0.
QWidget* ImageResizeView::buildRotationRow(QWidget* parent)
{
    QWidget* row = resizeSurface(QStringLiteral("image-resize-rotation"), parent);
    auto* layout = WidgetStyle::rowLayout(row, 12, {14, 14, 14, 14});
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("画面旋转")),
                                             AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                             row));
    layout->addStretch(1);
    auto* turn = new QPushButton(AppLocalization::string(QStringLiteral("顺时针 90°")), row);
    turn->setObjectName(QStringLiteral("image-resize-rotate"));
    turn->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
    turn->setIcon(SymbolImage::icon(QStringLiteral("rotate.right"), resizeAccent()));
    connect(turn, &QPushButton::clicked, m_model, &CropModel::rotateClockwise);
    layout->addWidget(turn);
    m_resetRotation = new QPushButton(row);
    m_resetRotation->setIcon(SymbolImage::icon(QStringLiteral("arrow.counterclockwise"), AppTheme::ink()));
    m_resetRotation->setObjectName(QStringLiteral("image-resize-rotate-reset"));
    m_resetRotation->setAccessibleName(AppLocalization::string(QStringLiteral("还原旋转")));
    connect(m_resetRotation, &QPushButton::clicked, m_model, &CropModel::resetRotation);
    layout->addWidget(m_resetRotation);
    return row;
}

// Builds the title row, the card grid and the tip row. Every preset gets a card here, the square
// included, unlike in the chip row. The capsule in the title row and the plain link in the tip row
// raise the same flag, so either one leads to the same guide.
QWidget* ImageResizeView::buildPresetSection(QWidget* parent)
{
    QWidget* section = resizeSurface(QStringLiteral("image-resize-presets"), parent);
    auto* layout = WidgetStyle::columnLayout(section, 12, {16, 16, 16, 16});
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(EnhancementScreen::symbolRow(
        QStringLiteral("slider.horizontal.2.square"), AppLocalization::string(QStringLiteral("预设比例与规格")),
        AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), 6, section));
    titleRow->addStretch(1);
    QPushButton* guide = resizeGuideEntry(
        QStringLiteral("image-resize-guide-entry"), AppLocalization::string(QStringLiteral("规格指南")),
        QStringLiteral("info.circle.fill"), AppFont::font(AppFont::kCaption, QFont::DemiBold), true, section);
    connect(guide, &QPushButton::clicked, this, [this] { m_model->setGuideSheetPresented(true); });
    titleRow->addWidget(guide);
    layout->addLayout(titleRow);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    int index = 0;
    for (const SocialCropPreset preset : SocialCropPresets::allCases()) {
        m_cards.append(buildPresetCard(preset, section));
        // Cards fill a row of two before starting the next: index 0 goes to row 0, column 0, index
        // 1 to row 0, column 1, and index 2 to row 1, column 0. With an odd number of presets the
        // last row has one card.
        grid->addWidget(m_cards.last().button, index / 2, index % 2);
        ++index;
    }
    layout->addLayout(grid);
    // Made without a parent widget; addLayout() below takes ownership of it. The labels and the
    // link are therefore created with the section as their parent.
    auto* tipRow = WidgetStyle::rowLayout(nullptr, 6, {0, 4, 0, 0});
    tipRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("lightbulb.fill"), 11, resizeAccent(), section));
    m_footerTip = EnhancementScreen::renderedLabel(QStringLiteral("image-resize-preset-tip"),
                                                   AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), section);
    // Ignored makes the layout disregard the label's width hint, so a long tip cannot widen the
    // section. The stretch factor below gives the label the width left over by the symbol and the
    // link.
    m_footerTip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tipRow->addWidget(m_footerTip, 1);
    QPushButton* more = resizeGuideEntry(QStringLiteral("image-resize-guide-more"),
                                         AppLocalization::string(QStringLiteral("深度解析 ↗")), QString(),
                                         AppFont::font(AppFont::kCaption2, QFont::Medium), false, section);
    connect(more, &QPushButton::clicked, this, [this] { m_model->setGuideSheetPresented(true); });
    tipRow->addWidget(more);
    layout->addLayout(tipRow);
    return section;
}

// Builds one card and returns its pointers by value; the widgets themselves are owned by the
// button, and the button by parent. As with the guide entry, the contents are child labels, so the
// accessible name is put together by hand from the ratio and the title.
ImageResizeView::PresetCard ImageResizeView::buildPresetCard(SocialCropPreset preset, QWidget* parent)
{
    PresetCard card{preset};
    // The starting value for the pixel line below: the height is asked for with this width, so the
    // two numbers shown belong together.
    const qint64 width = SocialCropPresets::outputWidth(preset);
    const QString title = AppLocalization::string(SocialCropPresets::cardTitle(preset));
    card.button = new QPushButton(parent);
    card.button->setObjectName(QStringLiteral("image-resize-preset-%1").arg(SocialCropPresets::rawValue(preset)));
    card.button->setAccessibleName(SocialCropPresets::ratioText(preset) + u' ' + title);
    card.button->setCheckable(true);
    card.button->setCursor(Qt::PointingHandCursor);
    card.button->setStyleSheet(
        QStringLiteral("QPushButton { border-radius: 10px; background: %1; border: 1px solid %2; }"
                       "QPushButton:checked { background: %3; border: 1.5px solid %4; }")
            .arg(WidgetStyle::rgba(Qt::white, 0.7), WidgetStyle::rgba(AppTheme::ink(), 0.08),
                 WidgetStyle::rgba(resizeAccent(), 0.1), WidgetStyle::rgba(resizeAccent())));
    auto* column = WidgetStyle::columnLayout(card.button, 4, {10, 10, 10, 10});
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    const QString symbol = SocialCropPresets::symbolName(preset);
    // The symbol is made in both colours and both labels sit in the row. render() shows one and
    // hides the other, and a hidden widget takes no space in a layout, so the symbol appears to
    // change colour in place.
    card.symbolIdle = WidgetStyle::symbolLabel(symbol, 12, AppTheme::mutedInk(), card.button);
    card.symbolSelected = WidgetStyle::symbolLabel(symbol, 12, resizeAccent(), card.button);
    top->addWidget(card.symbolIdle);
    top->addWidget(card.symbolSelected);
    top->addWidget(WidgetStyle::textLabel(SocialCropPresets::ratioText(preset),
                                          AppFont::font(AppFont::kCaption, QFont::Bold), resizeAccent(), card.button));
    top->addStretch(1);
    card.checkmark = WidgetStyle::symbolLabel(QStringLiteral("checkmark.circle.fill"), 12, resizeAccent(), card.button);
    top->addWidget(card.checkmark);
    column->addLayout(top);
    const auto line = [&](const QString& text, const QFont& font, const QColor& color) {
        QLabel* label = WidgetStyle::textLabel(text, font, color, card.button);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // One line each; the two columns share the width instead of growing it.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(label);
    };
    line(title, AppFont::font(AppFont::kCaption, QFont::DemiBold), AppTheme::ink());
    line(AppLocalization::format(QStringLiteral("%lld×%lld px"),
                                 {qlonglong(width), qlonglong(SocialCropPresets::outputHeight(preset, width))}),
         AppFont::monospaced(11), AppTheme::mutedInk());
    line(AppLocalization::string(SocialCropPresets::subtitle(preset)), AppFont::font(10), AppTheme::mutedInk());
    card.button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The height has to come from the column, because the button's own size hint does not count
    // child labels. It is measured after the last line is added; a line added later would not fit.
    // The width is left to the grid.
    card.button->setFixedHeight(column->sizeHint().height());
    connect(card.button, &QPushButton::clicked, this, [this, preset] {
        m_model->applySocialPreset(preset);
        // A click on the selected card unchecks it in Qt, so the state is set again from the
        // model, as for the chips.
        render();
    });
    return card;
}

// Builds the two size fields and the ratio lock. They start out empty and unchecked, and the note
// under the lock has no text; render() fills in all of them from the model's state.
QWidget* ImageResizeView::buildSizeSection(QWidget* parent)
{
    QWidget* section = resizeSurface(QStringLiteral("image-resize-size"), parent);
    auto* layout = WidgetStyle::columnLayout(section, 14, {16, 16, 16, 16});
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("输出尺寸（像素）")),
                                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                             section));
    // The limit is read from ImageResizeService, so the text follows when that constant changes.
    layout->addWidget(
        WidgetStyle::textLabel(AppLocalization::format(QStringLiteral("image-resize.maximum-dimension.format"),
                                                       {qlonglong(ImageResizeService::maximumDimension)}),
                               AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), section));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    // Adds a heading with a field under it to the row and returns the field. The title is already
    // translated and serves as heading, placeholder and accessible name.
    const auto field = [&](const QString& title, const QString& name) {
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        column->addWidget(
            WidgetStyle::textLabel(title, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), section));
        auto* edit = new QLineEdit(section);
        edit->setObjectName(name);
        edit->setPlaceholderText(title);
        edit->setAccessibleName(title);
        column->addWidget(edit);
        fields->addLayout(column);
        return edit;
    };
    m_widthField = field(AppLocalization::string(QStringLiteral("宽度")), QStringLiteral("image-resize-width"));
    m_heightField = field(AppLocalization::string(QStringLiteral("高度")), QStringLiteral("image-resize-height"));
    // Only the user's edits reach the model; its own writes come back through render().
    connect(m_widthField, &QLineEdit::textEdited, m_model, &CropModel::editWidth);
    connect(m_heightField, &QLineEdit::textEdited, m_model, &CropModel::editHeight);
    layout->addLayout(fields);
    m_lock = new QCheckBox(AppLocalization::string(QStringLiteral("锁定裁切比例")), section);
    m_lock->setObjectName(QStringLiteral("image-resize-lock"));
    // Unlike textEdited, toggled is also emitted when code calls setChecked(), so render() has to
    // block the box's signals while it writes the lock.
    connect(m_lock, &QCheckBox::toggled, m_model, &CropModel::setKeepsAspectRatio);
    layout->addWidget(m_lock);
    m_lockNote = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), section);
    m_lockNote->setWordWrap(true);
    layout->addWidget(m_lockNote);
    return section;
}

void ImageResizeView::presentEditor()
{
    m_editor = new ImageFullScreenCropView(m_model, this);
    // The dialog deletes itself after closing. m_editor is a QPointer and turns null at that
    // moment, which is what lets render() open a new editor next time.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    // "完成" has written the fields and closed the cover already; "取消" and Escape only close it.
    connect(m_editor, &QDialog::finished, m_model, [model = m_model] {
        // The flag has to go down after a cancel as well: left raised, it would make render() open
        // the editor again once this dialog has been deleted.
        if (model->state().isFullScreenCropPresented)
            model->setFullScreenCropPresented(false);
    });
    // Or-ing the flag in keeps the other window state bits, and doing it before open() makes the
    // dialog full screen from its first appearance.
    m_editor->setWindowState(m_editor->windowState() | Qt::WindowFullScreen);
    // open() makes the dialog modal but returns at once, so the render() call that led here can
    // finish. exec() would hold it until the dialog closed.
    m_editor->open();
}

void ImageResizeView::presentGuide()
{
    // The callback holds the model through a QPointer and does nothing once the model is gone. The
    // finished connection below needs no such check, because the model is its context object and
    // Qt drops the connection together with it.
    m_guide = new CropPresetsGuideSheet(
        [model = QPointer<CropModel>(m_model)](SocialCropPreset preset) {
            if (model)
                model->applySocialPreset(preset);
        },
        this);
    m_guide->setAttribute(Qt::WA_DeleteOnClose);
    // Lowers the flag that render() tests; otherwise the guide would come back after this sheet
    // has been deleted.
    connect(m_guide, &QDialog::finished, m_model, [model = m_model] { model->setGuideSheetPresented(false); });
    m_guide->open();
}

void ImageResizeView::settlePageLayout()
{
    // A photo that appears, or turns between landscape and portrait, changes the page's
    // height. Left to posted requests, the column is first laid out squeezed into the old
    // height, then the scroll area grows the page (and may show its scroll bar), and the
    // cards, which paint through their shadow effects, are painted again at every step.
    // Laying out the column and sizing the page now makes the next paint the only one.
    for (int step = 0; step < 2; ++step) {
        // The first pass sizes the page for its new contents. If that makes a scroll bar come or
        // go, the second pass lays the column out in the changed width.
        m_column->activate();
        if (m_scroll) {
            // sendEvent() has the scroll area handle the request before it returns, so the event
            // can live on the stack; a posted event would have to be on the heap.
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(m_scroll, &request);
        }
        // A scroll bar that came or went lays the scroll area out again, with the page's new width.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// Writes the model's state into the widgets. It can be called again with the same state: a field
// is rewritten only when its text differs, the page is settled only when its shape changed, and a
// dialog is opened only when none is open.
void ImageResizeView::render()
{
    const CropModel::State& s = m_model->state();
    const bool loaded = m_model->hasPhoto();
    m_picker->setTexts(AppLocalization::string(loaded ? QStringLiteral("更换图片") : QStringLiteral("选择一张图片")),
                       AppLocalization::string(QStringLiteral("选择后可设置输出尺寸、旋转或拖动裁切框")));
    // isVisibleTo() tells whether the block would show if this view did, so it is right even
    // before the view is on screen. isVisible() would be false then and would report a change on
    // each call with a photo loaded.
    bool shapeLayoutChanged = m_editing->isVisibleTo(this) != loaded;
    m_editing->setVisible(loaded);
    if (loaded) {
        const QSizeF turned = m_model->turnedSize();
        // A turned size of 3000 by 4000 is taller than wide and gets 420 pixels; 4000 by 3000 gets
        // 280, and so does a square photo, because the comparison is strict.
        const int canvasHeight = turned.height() > turned.width() ? 420 : 280;
        // setFixedHeight() sets both limits, so both are compared. When they already match, the
        // canvas asks for no page layout.
        if (m_canvas->minimumHeight() != canvasHeight || m_canvas->maximumHeight() != canvasHeight) {
            m_canvas->setFixedHeight(canvasHeight);
            shapeLayoutChanged = true;
        }
    }
    m_freeChip->setChecked(!s.keepsAspectRatio);
    m_originalChip->setVisible(loaded);
    // Needs the lock to be on, while the free chip needs it off, so these two are never checked
    // together.
    m_originalChip->setChecked(s.keepsAspectRatio && m_model->isOriginalRatio());
    m_avatarChip->setChecked(m_model->isAvatarChipSelected());
    // as_const() keeps the loop from detaching the list, which would copy it if its data were
    // shared.
    for (const auto& [preset, button] : std::as_const(m_socialChips))
        button->setChecked(m_model->isSocialChipSelected(preset));
    for (const PresetCard& card : std::as_const(m_cards)) {
        const bool selected = m_model->isPresetCardSelected(card.preset);
        card.button->setChecked(selected);
        card.symbolSelected->setVisible(selected);
        card.symbolIdle->setVisible(!selected);
        card.checkmark->setVisible(selected);
    }
    m_zoomBar.render(*m_model);
    m_hint->setText(AppLocalization::string(
        s.keepsAspectRatio
            ? QStringLiteral("已锁定比例：拖动四角等比缩放选区，拖动框内可移动位置；双指捏合可缩放底图。")
            : QStringLiteral("自由比例：可拖动四角自由拉伸宽高，拖动框内可移动选区；双指捏合可缩放底图。")));
    m_resetRotation->setEnabled(s.rotationTurns != 0);
    m_footerTip->setText(m_model->footerTip());
    // The model's writes go in without signals, so they never come back as edits.
    for (auto [edit, text] : {std::pair{m_widthField, s.width}, std::pair{m_heightField, s.height}}) {
        // setText() moves the cursor to the end, so it is skipped when nothing differs. While the
        // user types "1200" and the model holds the same text, the cursor stays where it is.
        if (edit->text() != text) {
            const QSignalBlocker blocker(edit);
            edit->setText(text);
        }
    }
    {
        // Without the blocker, setChecked() would emit toggled and call setKeepsAspectRatio() from
        // inside render(). The braces end the block right after the write.
        const QSignalBlocker blocker(m_lock);
        m_lock->setChecked(s.keepsAspectRatio);
    }
    m_lockNote->setText(AppLocalization::string(
        s.keepsAspectRatio
            ? QStringLiteral("已锁定比例：裁切框保持当前设定宽高比，拖动四角等比缩放，拖动框内可移动区域。")
            : QStringLiteral("自由比例：可自由拖动四角调整裁切宽高，按住框内可移动区域。")));
    m_action->setTitleText(m_model->actionTitle());
    m_action->setActionDisabled(s.isProcessing);

    // The slot gets a callback that calls resize(). It holds a QPointer, so it does nothing if the
    // model no longer exists.
    m_resultSlot->present(s.resultPath, QStringLiteral("image-resize.complete"), s.resultInputPath,
                          [model = QPointer<CropModel>(m_model)] {
                              if (model)
                                  model->resize();
                          });
    // Comes after the visibility, texts and heights above are written, so the page is measured in
    // its new state.
    if (shapeLayoutChanged)
        settlePageLayout();
    // Without a photo the raised flag opens nothing, and the check of m_editor keeps repeated
    // calls from stacking a second dialog. The guide below does not ask for a photo.
    if (s.isFullScreenCropPresented && !m_editor && loaded)
        presentEditor();
    if (s.isGuideSheetPresented && !m_guide)
        presentGuide();
    followError();
}
