/*
 * Builds the crop dialog's widgets in code and ties them to one CropEditorModel that holds the
 * working state. Clicks and toggles go straight to model slots or, for the ratio chips, through
 * runChip(); the model's stateChanged then leads to render(), which copies the state back into the
 * readout, zoom bar, chips and lock. Three build functions run first and fill the member pointers
 * that render() dereferences, so no render may happen before all of them are done. The state
 * reaches the crop screen only through accept(), which commits before the dialog closes.
 */
#include "Features/Enhancement/ImageFullScreenCropView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/CropCanvas.h"
#include "Features/Enhancement/CropModel.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

namespace {
QColor cropEditorAccent()
{
    return AppTheme::accent(ToolCategory::Enhancement);
}

// Gives a chip the language-independent tail of its object name, so lookups by name do not depend
// on the localized title. The tests run from special to general: free, original and social chips
// are settled before the size is looked at. A chip with none of those marks and a size of 300 by
// 400 becomes "id-300x400".
QString cropEditorChipName(const CropEditorModel::RatioChip& chip)
{
    if (chip.isFree)
        return QStringLiteral("free");
    if (chip.isOriginal)
        return QStringLiteral("original");
    if (chip.socialPreset)
        return SocialCropPresets::rawValue(*chip.socialPreset);
    // Must come before the general form below, which would otherwise name this chip "id-800x800".
    if (chip.size == QSize(800, 800))
        return QStringLiteral("avatar");
    return QStringLiteral("id-%1x%2").arg(chip.size.width()).arg(chip.size.height());
}

// Makes a borderless text button. The shown text is escaped for the button, while the accessible
// name keeps the plain text. The opacity applies to the enabled colour alone; a disabled button
// turns gray whatever was passed. A caller that passes empty text leaves the accessible name empty
// too and has to set one itself.
QPushButton* cropEditorFlatButton(const QString& text, const QString& name, const QFont& font, double opacity,
                                  QWidget* parent)
{
    auto* button = new QPushButton(ButtonText::escaped(text), parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(WidgetStyle::rgba(Qt::white, opacity), WidgetStyle::rgba(Qt::gray)));
    return button;
}
} // namespace

// The editor model is a child of the dialog and goes away with it. It is created before the body
// runs because the build functions connect buttons to it and hand it to the canvas.
ImageFullScreenCropView::ImageFullScreenCropView(CropModel* screen, QWidget* parent)
    : QDialog(parent), m_model(new CropEditorModel(screen, this))
{
    setObjectName(QStringLiteral("image-resize-editor"));
    setWindowTitle(AppLocalization::string(QStringLiteral("全屏裁切与构图")));
    setModal(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    auto* layout = WidgetStyle::columnLayout(this, 0);
    layout->addWidget(buildTopBar());
    // The stretch of 1 gives all spare height to the canvas; the bars above and below have no
    // stretch and keep the height they ask for.
    layout->addWidget(buildCanvas(), 1);
    layout->addWidget(buildBottomControls());

    // The first render() is called by hand, since the widgets start out blank and would otherwise
    // stay so until the first state change. It has to follow the three build calls, which create
    // the readout, the chips and the lock it writes to.
    connect(m_model, &CropEditorModel::stateChanged, this, &ImageFullScreenCropView::render);
    render();
}

// Commits first, because QDialog::accept() hides the dialog and emits accepted(); code reacting to
// that signal then finds the new crop already in place. reject() is not overridden, so leaving
// that way skips the commit.
void ImageFullScreenCropView::accept()
{
    m_model->commitChanges();
    QDialog::accept();
}

// Lays out cancel, the two-line title and done in one row. The equal stretches on both sides of
// the title centre it in the gap between the buttons, so it sits slightly off the bar's middle
// when the buttons differ in width.
QWidget* ImageFullScreenCropView::buildTopBar()
{
    auto* bar = WidgetStyle::namedWidget(QStringLiteral("image-resize-editor-top-bar"), this);
    // The id selector limits the background to the bar itself; a bare rule would be inherited by
    // the labels and buttons inside it.
    bar->setStyleSheet(
        QStringLiteral("#image-resize-editor-top-bar { background: %1; }").arg(WidgetStyle::rgba(Qt::black, 0.95)));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);

    auto* cancel =
        cropEditorFlatButton(AppLocalization::string(QStringLiteral("取消")),
                             QStringLiteral("image-resize-editor-cancel"), AppFont::font(AppFont::kHeadline), 0.9, bar);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    row->addStretch(1);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* title = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("全屏裁切与构图")),
                                           AppFont::font(AppFont::kSubheadline, QFont::DemiBold), Qt::white, bar);
    title->setAlignment(Qt::AlignCenter);
    titles->addWidget(title);
    m_sizeReadout =
        WidgetStyle::textLabel({}, AppFont::monospaced(AppFont::kCaption2), QColor::fromRgbF(1, 1, 1, 0.6f), bar);
    m_sizeReadout->setObjectName(QStringLiteral("image-resize-editor-size"));
    m_sizeReadout->setAlignment(Qt::AlignCenter);
    titles->addWidget(m_sizeReadout);
    row->addLayout(titles);
    row->addStretch(1);

    auto* done = new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("完成"))), bar);
    done->setObjectName(QStringLiteral("image-resize-editor-done"));
    done->setAccessibleName(AppLocalization::string(QStringLiteral("完成")));
    done->setFont(AppFont::font(AppFont::kSubheadline, QFont::Bold));
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                       " border-radius: 15px; padding: 7px 16px; }")
                            .arg(WidgetStyle::rgba(cropEditorAccent())));
    // accept() is virtual, so connecting to the QDialog slot still runs the override in this
    // class, and with it the commit.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(done);
    return bar;
}

// Creates the canvas and floats the zoom bar over it: the bar is a child of the canvas, placed by
// a layout set on the canvas itself, so it takes no room from the picture.
QWidget* ImageFullScreenCropView::buildCanvas()
{
    m_canvas = new CropCanvas(m_model, CropCanvasStyle::editor(), this);
    m_canvas->setObjectName(QStringLiteral("image-resize-editor-canvas"));
    m_canvas->setAccessibleName(AppLocalization::string(QStringLiteral("全屏裁切与构图")));
    m_canvas->setMinimumSize(200, 200);
    auto* overlay = new QVBoxLayout(m_canvas);
    overlay->setContentsMargins(0, 8, 0, 0);

    auto* zoomBar = WidgetStyle::namedWidget(QStringLiteral("image-resize-editor-zoom-bar"), m_canvas);
    zoomBar->setStyleSheet(QStringLiteral("#image-resize-editor-zoom-bar { background: %1; border-radius: 14px; }")
                               .arg(WidgetStyle::rgba(QColor(40, 40, 40), 0.85)));
    auto* zoom = WidgetStyle::rowLayout(zoomBar, 8, {14, 6, 14, 6});
    // Both lambdas take the slot as a generic argument, so any CropEditorModel member function
    // fits. Capturing by reference is fine here because they are called only while this function
    // runs.
    const auto zoomButton = [&](const QString& name, const QString& label, auto slot) {
        auto* button =
            cropEditorFlatButton(label, name, AppFont::font(AppFont::kCaption2, QFont::Medium), 1.0, zoomBar);
        connect(button, &QPushButton::clicked, m_model, slot);
        zoom->addWidget(button);
        return button;
    };
    const auto symbolButton = [&](const QString& name, const QString& symbol, const QString& accessible, auto slot) {
        auto* button =
            cropEditorFlatButton(QString(), name, AppFont::font(AppFont::kCaption, QFont::Bold), 1.0, zoomBar);
        // The helper was given empty text and so set an empty accessible name; an icon-only button
        // needs this one to be announced at all.
        button->setAccessibleName(AppLocalization::string(accessible));
        button->setIcon(SymbolImage::icon(symbol, Qt::white));
        button->setIconSize(QSize(14, 14));
        connect(button, &QPushButton::clicked, m_model, slot);
        zoom->addWidget(button);
        return button;
    };
    m_zoomBar.zoomOut = symbolButton(QStringLiteral("image-resize-editor-zoom-out"), QStringLiteral("minus"),
                                     QStringLiteral("缩小"), &CropEditorModel::zoomOut);
    m_zoomBar.percent =
        WidgetStyle::textLabel({}, AppFont::monospaced(AppFont::kCaption2, QFont::DemiBold), Qt::white, zoomBar);
    m_zoomBar.percent->setObjectName(QStringLiteral("image-resize-editor-zoom-percent"));
    // Keeps the buttons on either side from shifting while the text changes among values narrower
    // than this.
    m_zoomBar.percent->setMinimumWidth(36);
    m_zoomBar.percent->setAlignment(Qt::AlignCenter);
    zoom->addWidget(m_zoomBar.percent);
    m_zoomBar.zoomIn = symbolButton(QStringLiteral("image-resize-editor-zoom-in"), QStringLiteral("plus"),
                                    QStringLiteral("放大"), &CropEditorModel::zoomIn);
    auto* divider = new QFrame(zoomBar);
    divider->setFixedSize(1, 12);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(WidgetStyle::rgba(Qt::white, 0.3)));
    zoom->addWidget(divider);
    m_zoomBar.reset = zoomButton(QStringLiteral("image-resize-editor-zoom-reset"),
                                 AppLocalization::string(QStringLiteral("复位")), &CropEditorModel::resetZoomAndPan);
    // The returned button is not kept, so render() never touches it, unlike the members of
    // m_zoomBar.
    zoomButton(QStringLiteral("image-resize-editor-fill"), AppLocalization::string(QStringLiteral("铺满全图")),
               &CropEditorModel::fillWholeImage);
    // The alignment keeps the bar at its natural width; without it the layout would stretch the
    // bar across the whole canvas.
    overlay->addWidget(zoomBar, 0, Qt::AlignHCenter | Qt::AlignTop);
    overlay->addStretch(1);
    return m_canvas;
}

// Stacks the sideways-scrolling chip strip, the action row and the gesture hint, and fills m_chips
// and m_lock for render().
QWidget* ImageFullScreenCropView::buildBottomControls()
{
    auto* section = WidgetStyle::namedWidget(QStringLiteral("image-resize-editor-controls"), this);
    section->setStyleSheet(
        QStringLiteral("#image-resize-editor-controls { background: %1; }").arg(WidgetStyle::rgba(Qt::black, 0.95)));
    auto* layout = WidgetStyle::columnLayout(section, 12, {0, 10, 0, 10});

    auto* chipRow = WidgetStyle::namedWidget(QStringLiteral("image-resize-editor-chip-row"), section);
    chipRow->setStyleSheet(QStringLiteral("#image-resize-editor-chip-row { background: transparent; }"));
    auto* chips = WidgetStyle::rowLayout(chipRow, 8, {16, 0, 16, 0});
    const QString chipStyle =
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 13px; "
                       "padding: 6px 12px; }"
                       "QPushButton:checked { background: %2; font-weight: 700; }")
            .arg(WidgetStyle::rgba(Qt::white, 0.15), WidgetStyle::rgba(cropEditorAccent()));
    for (const CropEditorModel::RatioChip& chip : CropEditorModel::ratioChips()) {
        const QString title = AppLocalization::string(chip.title);
        auto* button = new QPushButton(ButtonText::escaped(title), chipRow);
        button->setObjectName(QStringLiteral("image-resize-editor-chip-%1").arg(cropEditorChipName(chip)));
        button->setAccessibleName(title);
        button->setCheckable(true);
        button->setFont(AppFont::font(AppFont::kCaption));
        button->setStyleSheet(chipStyle);
        button->setCursor(Qt::PointingHandCursor);
        if (chip.socialPreset)
            button->setIcon(SymbolImage::icon(SocialCropPresets::symbolName(*chip.socialPreset), Qt::white));
        // The model decides what is selected; a click only runs the chip.
        connect(button, &QPushButton::clicked, this, [this, chip] {
            // A checkable button flips itself before clicked() arrives, so pressing the already
            // selected chip would switch its highlight off. The render() after this call restores
            // the model's answer even if the model saw nothing to change and sent no signal. The
            // chip is captured by value because the connection outlives the loop.
            m_model->runChip(chip);
            render();
        });
        chips->addWidget(button);
        m_chips.append({chip, button});
    }
    QScrollArea* chipScroll =
        WidgetStyle::sidewaysStrip(chipRow, QStringLiteral("image-resize-editor-ratio-bar"), section);
    layout->addWidget(chipScroll);

    // This layout has no widget until addLayout() below joins it to the section's column, so the
    // buttons and the lock get the section as their parent explicitly.
    auto* actions = WidgetStyle::rowLayout(nullptr, 12, {16, 0, 16, 0});
    const QString bordered = QStringLiteral("QPushButton { color: white; border: 1px solid %1; border-radius: 8px;"
                                            " padding: 5px 10px; background: transparent; }")
                                 .arg(WidgetStyle::rgba(Qt::white, 0.8));
    const auto actionButton = [&](const QString& name, const QString& key, const QString& symbol) {
        auto* button = new QPushButton(ButtonText::escaped(AppLocalization::string(key)), section);
        button->setObjectName(name);
        button->setAccessibleName(AppLocalization::string(key));
        button->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
        button->setIcon(SymbolImage::icon(symbol, Qt::white));
        button->setStyleSheet(bordered);
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button);
        return button;
    };
    connect(actionButton(QStringLiteral("image-resize-editor-rotate"), QStringLiteral("旋转 90°"),
                         QStringLiteral("rotate.right")),
            &QPushButton::clicked, m_model, &CropEditorModel::rotateClockwise);
    connect(actionButton(QStringLiteral("image-resize-editor-recentre"), QStringLiteral("恢复居中"),
                         QStringLiteral("arrow.counterclockwise")),
            &QPushButton::clicked, m_model, &CropEditorModel::recentre);
    actions->addStretch(1);
    m_lock = new QCheckBox(AppLocalization::string(QStringLiteral("锁定比例")), section);
    m_lock->setObjectName(QStringLiteral("image-resize-editor-lock"));
    m_lock->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
    m_lock->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
    // Reacts to toggled(), which setChecked() also emits; render() therefore has to silence the
    // box while it updates it.
    connect(m_lock, &QCheckBox::toggled, m_model, &CropEditorModel::setKeepsAspectRatio);
    actions->addWidget(m_lock);
    layout->addLayout(actions);

    QLabel* hint = WidgetStyle::textLabel(
        AppLocalization::string(
            QStringLiteral("拖动四角圆点调整裁切大小，按住框内移动选区；双指捏合可缩放底图，拖动外部可平移漫游。")),
        AppFont::font(AppFont::kCaption2), QColor::fromRgbF(1, 1, 1, 0.6f), section);
    hint->setWordWrap(true);
    hint->setContentsMargins(16, 0, 16, 6);
    layout->addWidget(hint);
    return section;
}

// Redraws everything from the model and keeps no state of its own, so calling it twice in a row,
// as a chip click may do, is harmless.
void ImageFullScreenCropView::render()
{
    m_sizeReadout->setText(m_model->sizeReadout());
    m_zoomBar.render(*m_model);
    // setChecked() does not emit clicked(), so updating the highlights cannot run a chip.
    for (const auto& [chip, button] : std::as_const(m_chips))
        button->setChecked(m_model->isChipSelected(chip));
    // Without the blocker a changed check mark would emit toggled() and call setKeepsAspectRatio()
    // from within a redraw. It lasts to the end of the function and covers the lock alone.
    const QSignalBlocker blocker(m_lock);
    m_lock->setChecked(m_model->state().workingKeepsAspectRatio);
}
