/*
 * Lays out a title and one round swatch per colour choice, and keeps the marked swatch in step
 * with the annotation model. A press only calls chooseColor on the model; the mark is set in
 * render, which runs on stateChanged and once at the end of the constructor. The palette holds no
 * current colour of its own, only the pairs of choice and button that render compares with the
 * model's state.
 */
#include "Features/Enhancement/Annotation/AnnotationPalette.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Annotation/AnnotationControlStyle.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QAbstractButton>
#include <QPainter>

namespace {

constexpr int kSwatchSide = 26;

// A filled circle of the colour, ringed in teal (3 wide) while it is the current one and in
// faint grey (1 wide) otherwise.
class AnnotationSwatch : public QAbstractButton {
public:
    AnnotationSwatch(const QColor& color, QWidget* parent) : QAbstractButton(parent), m_color(color)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // 26 for the circle plus 3 on each side makes 32. The margin leaves room for the outer
        // half of the 3 wide ring (1.5) and for the focus ring, which would otherwise be clipped.
        setFixedSize(kSwatchSide + 6, kSwatchSide + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(3, 3, kSwatchSide, kSwatchSide);
        painter.setBrush(m_color);
        painter.setPen(isChecked() ? QPen(AppTheme::teal(), 3) : QPen(QColor(128, 128, 128, 102), 1));
        painter.drawEllipse(circle);
        if (hasFocus()) {
            // With the colour brush still set, this larger ellipse would be filled and cover the
            // ring just drawn. Its outline runs from 1 to 31, inside the 32 wide widget.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(AnnotationControlStyle::accent(), 1, Qt::DotLine));
            painter.drawEllipse(circle.adjusted(-2, -2, 2, 2));
        }
    }

private:
    QColor m_color;
};

} // namespace

AnnotationPalette::AnnotationPalette(ImageAnnotationModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("annotation-palette"));
    auto* layout = WidgetStyle::rowLayout(this, 12);
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("颜色")),
                                             AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                             this));
    layout->addStretch(1);
    for (const AnnotationColorChoice choice : AnnotationColorChoices::allCases()) {
        auto* swatch = new AnnotationSwatch(AnnotationColorChoices::color(choice), this);
        swatch->setObjectName(QStringLiteral("annotation-color-") + AnnotationColorChoices::rawValue(choice));
        swatch->setAccessibleName(AppLocalization::string(AnnotationColorChoices::nameKey(choice)));
        swatch->setToolTip(swatch->accessibleName());
        // The choice is captured by value because the loop variable is gone by the time of a
        // press.
        connect(swatch, &QAbstractButton::clicked, this, [this, choice] { m_model->chooseColor(choice); });
        layout->addWidget(swatch);
        m_swatches.append({choice, swatch});
    }
    connect(m_model, &ImageAnnotationModel::stateChanged, this, &AnnotationPalette::render);
    render();
}

void AnnotationPalette::render()
{
    for (const auto& [choice, swatch] : std::as_const(m_swatches)) {
        // setChecked emits toggled but not clicked, so following the model here does not call
        // chooseColor again. It also settles the toggle a checkable button makes by itself when
        // pressed.
        swatch->setChecked(m_model->state().colorChoice == choice);
        swatch->update();
    }
}
