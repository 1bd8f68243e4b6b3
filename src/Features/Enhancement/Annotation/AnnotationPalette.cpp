#include "Features/Enhancement/Annotation/AnnotationPalette.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kSwatchSide = 26;
} // namespace

AnnotationPalette::AnnotationPalette(ImageAnnotationModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("annotation-palette"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("颜色")),
                                             AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                             this));
    layout->addStretch(1);
    for (const AnnotationColorChoice choice : AnnotationColorChoices::allCases()) {
        auto* swatch = new QPushButton(this);
        swatch->setObjectName(QStringLiteral("annotation-color-") + AnnotationColorChoices::rawValue(choice));
        swatch->setAccessibleName(AppLocalization::string(AnnotationColorChoices::nameKey(choice)));
        swatch->setToolTip(swatch->accessibleName());
        swatch->setCheckable(true);
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->setFixedSize(kSwatchSide + 6, kSwatchSide + 6);
        connect(swatch, &QPushButton::clicked, this, [this, choice] { m_model->chooseColor(choice); });
        layout->addWidget(swatch);
        m_swatches.append({choice, swatch});
    }
    connect(m_model, &ImageAnnotationModel::stateChanged, this, &AnnotationPalette::render);
    render();
}

void AnnotationPalette::render()
{
    for (const auto& [choice, swatch] : std::as_const(m_swatches)) {
        const bool current = m_model->state().colorChoice == choice;
        swatch->setChecked(current);
        // A filled circle; a teal ring of 3 around the current one, a faint grey one otherwise.
        swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: %4px;"
                                             " margin: %5px; }")
                                  .arg(WidgetStyle::rgba(AnnotationColorChoices::color(choice)))
                                  .arg(current ? 3 : 1)
                                  .arg(current ? WidgetStyle::rgba(AppTheme::teal())
                                               : WidgetStyle::rgba(QColor(Qt::gray), 0.4))
                                  .arg((kSwatchSide + (current ? 0 : 4)) / 2)
                                  .arg(current ? 0 : 2));
    }
}
