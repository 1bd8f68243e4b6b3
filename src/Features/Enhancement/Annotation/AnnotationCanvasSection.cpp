/*
 * Builds the column around the annotation canvas: header buttons, mode picker, canvas, hint line
 * and the selected layer's row. Control runs in a loop: clicks only call the model, and its
 * stateChanged signal brings render() back to set the segments and the hint from the model's
 * state. The section keeps no mode of its own. The model must be non-null and outlive the section,
 * as the constructor, the click handlers and render() all use it.
 */
#include "Features/Enhancement/Annotation/AnnotationCanvasSection.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Annotation/AnnotationCanvas.h"
#include "Features/Enhancement/Annotation/AnnotationControlStyle.h"
#include "Features/Enhancement/Annotation/AnnotationSelectedLayerRow.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kFullScreenMinimumCanvasHeight = 120;

// Makes a flat header button from a localization key; the caller connects it and adds it to a
// layout.
QPushButton* annotationHeaderButton(const QString& key, const QString& symbol, const QString& objectName,
                                    QWidget* parent)
{
    const QString text = AppLocalization::string(key);
    // QPushButton reads an ampersand as a shortcut marker, so the button gets the escaped text and
    // the accessible name the plain one.
    auto* button = new QPushButton(ButtonText::escaped(text), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
    button->setIcon(SymbolImage::icon(symbol, AnnotationControlStyle::accent()));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }")
                              .arg(WidgetStyle::rgba(AnnotationControlStyle::accent())));
    return button;
}

} // namespace

AnnotationCanvasSection::AnnotationCanvasSection(ImageAnnotationModel* model, bool fullScreen, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("annotation-canvas-section"));
    auto* layout = WidgetStyle::columnLayout(this, 10);

    auto* header = new QHBoxLayout;
    QPushButton* fit =
        annotationHeaderButton(QStringLiteral("适应画布"), QStringLiteral("arrow.up.left.and.arrow.down.right"),
                               QStringLiteral("annotation-fit"), this);
    connect(fit, &QPushButton::clicked, m_model, &ImageAnnotationModel::fitCanvas);
    header->addWidget(fit);
    header->addStretch(1);
    // The button only opens the full-screen editor, so it is left out when this section is already
    // in it.
    if (!fullScreen) {
        QPushButton* full = annotationHeaderButton(QStringLiteral("全屏编辑"),
                                                   QStringLiteral("arrow.up.left.and.arrow.down.right.square"),
                                                   QStringLiteral("annotation-fullscreen"), this);
        // With `this` as context, the connection ends when the section is destroyed.
        connect(full, &QPushButton::clicked, this, [this] { m_model->setFullScreen(true); });
        header->addWidget(full);
    }
    layout->addLayout(header);

    // The mode picker: one segment per mode, labelled with the mode's own key.
    auto* picker = WidgetStyle::namedWidget(QStringLiteral("annotation-mode"), this);
    picker->setAccessibleName(AppLocalization::string(QStringLiteral("操作模式")));
    auto* segments = WidgetStyle::rowLayout(picker, 0);
    for (const AnnotationCanvasMode mode : AnnotationCanvasModes::allCases()) {
        const QString title = AppLocalization::string(AnnotationCanvasModes::rawValue(mode));
        auto* segment = new QPushButton(ButtonText::escaped(title), picker);
        // The object name ends in the mode's position in allCases(), so reordering the modes
        // renames the segments.
        segment->setObjectName(
            QStringLiteral("annotation-mode-%1").arg(AnnotationCanvasModes::allCases().indexOf(mode)));
        segment->setAccessibleName(title);
        // No button group makes the segments exclusive; render() sets the checked state of each
        // from the model.
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFont(AppFont::font(AppFont::kFootnote, QFont::Medium));
        connect(segment, &QPushButton::clicked, this, [this, mode] { m_model->setCanvasMode(mode); });
        segments->addWidget(segment, 1);
        // Kept in layout order, which render() needs to find the two outer segments.
        m_modes.append({mode, segment});
    }
    layout->addWidget(picker);

    m_canvas = new AnnotationCanvas(m_model, this);
    if (fullScreen) {
        // The full-screen editor gives the canvas whatever its tool area leaves.
        m_canvas->setMinimumHeight(kFullScreenMinimumCanvasHeight);
        m_canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The canvas is the only item in the column with a stretch factor, so it takes the spare
        // height.
        layout->addWidget(m_canvas, 1);
    } else {
        layout->addWidget(m_canvas);
    }

    // Starts empty; the first render() fills it.
    m_hint = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), this);
    m_hint->setObjectName(QStringLiteral("annotation-hint"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    layout->addWidget(new AnnotationSelectedLayerRow(m_model, this));

    connect(m_model, &ImageAnnotationModel::stateChanged, this, &AnnotationCanvasSection::render);
    // The signal reports only later changes, so the starting state is applied by hand. This has to
    // follow the creation of the segments and the hint, which render() uses unchecked.
    render();
}

void AnnotationCanvasSection::setCanvasHeight(int height)
{
    // setFixedHeight() sets both bounds, so both are compared. The minimum alone would mislead: a
    // full-screen canvas has a minimum of 120 but no fixed height, and a request for 120 would be
    // skipped. When both match, the layout isn't disturbed.
    if (m_canvas->minimumHeight() != height || m_canvas->maximumHeight() != height)
        m_canvas->setFixedHeight(height);
}

void AnnotationCanvasSection::render()
{
    const AnnotationCanvasMode current = m_model->state().canvasMode;
    for (int i = 0; i < m_modes.size(); ++i) {
        const auto& [mode, segment] = m_modes[i];
        // setChecked() doesn't emit clicked, so this can't call back into setCanvasMode().
        segment->setChecked(mode == current);
        // Only the outer ends of the row are rounded. Of three segments, the first gets radii 8
        // and 0, the middle 0 and 0, the last 0 and 8; a lone segment would get 8 on both sides.
        const bool first = i == 0, last = i == m_modes.size() - 1;
        // The three-argument call fills %1 to %3, then each single call fills the lowest marker
        // left, at both its places. The left radius must therefore come before the right one.
        segment->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                           " border-top-left-radius: %4px; border-bottom-left-radius: %4px;"
                           " border-top-right-radius: %5px; border-bottom-right-radius: %5px;"
                           " padding: 5px 8px; }")
                .arg(mode == current ? QStringLiteral("white") : WidgetStyle::rgba(AppTheme::ink(), 0.06),
                     WidgetStyle::rgba(AppTheme::ink()), WidgetStyle::rgba(AppTheme::ink(), 0.12))
                .arg(first ? 8 : 0)
                .arg(last ? 8 : 0));
    }
    // Read again on every state change, so the hint follows whatever the model currently returns.
    m_hint->setText(m_model->hintText());
}
