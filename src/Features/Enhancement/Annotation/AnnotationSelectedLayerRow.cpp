/*
 * Offers rotate, shrink, enlarge and delete buttons for the selected annotation layer, and shows
 * them only while there is a selection. Each button is wired straight to a method of the model, so
 * the row neither knows nor passes on which layer is meant. The way back is stateChanged, which
 * runs render to show or hide the whole row.
 */
#include "Features/Enhancement/Annotation/AnnotationSelectedLayerRow.h"

#include "Features/Enhancement/Annotation/AnnotationControlStyle.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QPushButton>

AnnotationSelectedLayerRow::AnnotationSelectedLayerRow(ImageAnnotationModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("annotation-selected-layer"));
    auto* layout = WidgetStyle::rowLayout(this, 12);
    QPushButton* rotate = AnnotationControlStyle::button(QStringLiteral("旋转"), QStringLiteral("rotate.right"),
                                                         QStringLiteral("annotation-rotate"), false, this);
    rotate->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
    // The model itself is the receiver here and for the other buttons, so a press does not pass
    // through the row and the connection ends with either object.
    connect(rotate, &QPushButton::clicked, m_model, &ImageAnnotationModel::rotateSelected);
    layout->addWidget(rotate);
    QPushButton* shrink =
        AnnotationControlStyle::symbolButton(QStringLiteral("minus.magnifyingglass"), AnnotationControlStyle::accent(),
                                             QStringLiteral("缩小标注"), QStringLiteral("annotation-shrink"), this);
    connect(shrink, &QPushButton::clicked, m_model, &ImageAnnotationModel::shrinkSelected);
    layout->addWidget(shrink);
    QPushButton* enlarge =
        AnnotationControlStyle::symbolButton(QStringLiteral("plus.magnifyingglass"), AnnotationControlStyle::accent(),
                                             QStringLiteral("放大标注"), QStringLiteral("annotation-enlarge"), this);
    connect(enlarge, &QPushButton::clicked, m_model, &ImageAnnotationModel::enlargeSelected);
    layout->addWidget(enlarge);
    // The stretch takes up the spare width and sets the delete button apart at the far end.
    layout->addStretch(1);
    QPushButton* remove =
        AnnotationControlStyle::symbolButton(QStringLiteral("trash"), AppTheme::systemRed(),
                                             QStringLiteral("删除选中项"), QStringLiteral("annotation-delete"), this);
    connect(remove, &QPushButton::clicked, m_model, &ImageAnnotationModel::deleteSelectedLayer);
    layout->addWidget(remove);
    connect(m_model, &ImageAnnotationModel::stateChanged, this, &AnnotationSelectedLayerRow::render);
    // The signal reports later changes only, so the first state has to be applied by hand; without
    // this the row could show with nothing selected.
    render();
}

void AnnotationSelectedLayerRow::render()
{
    // Tests that an index is present, not its value: a selected layer at index 0 still shows the
    // row.
    setVisible(m_model->state().selectedLayerIndex.has_value());
}
