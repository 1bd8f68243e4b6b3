/*
 * Builds the annotation page as a scrolling column (header, picker, editing area, export button,
 * result slot) and then keeps it in step with the model. Picking and exporting are passed to the
 * model, and `render` reads the resulting state back into the widgets. The canvas height depends
 * on both the view's size and the preview's, so it is refitted on a resize and when the editing
 * area appears. `render` and `fitCanvasHeight` use widgets that `build` creates, so `build` has to
 * come first.
 */
#include "Features/Enhancement/Annotation/ImageAnnotationView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Annotation/AnnotationCanvasSection.h"
#include "Features/Enhancement/Annotation/AnnotationControlStyle.h"
#include "Features/Enhancement/Annotation/AnnotationFullScreenEditor.h"
#include "Features/Enhancement/Annotation/AnnotationPalette.h"
#include "Features/Enhancement/Annotation/AnnotationToolPanel.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultSlot.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>

// Virtual calls made while the base is being constructed do not reach this class's `build` or
// `render`, so `present` is called from here, with the base complete.
ImageAnnotationView::ImageAnnotationView(const QString& inputPath, QWidget* parent)
    : PhotoToolView(nullptr, parent, inputPath)
{
    present(QStringLiteral("image-annotation-view"), QStringLiteral("图片标注"));
}

ImageAnnotationView::ImageAnnotationView(ImageAnnotationModel* model, QWidget* parent)
    : PhotoToolView(model, parent, QString())
{
    present(QStringLiteral("image-annotation-view"), QStringLiteral("图片标注"));
}

// Null before the first opening and again after the editor is deleted, because the QPointer clears
// itself.
AnnotationFullScreenEditor* ImageAnnotationView::fullScreenEditor() const
{
    return m_editor;
}

void ImageAnnotationView::build()
{
    QWidget* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("image-annotation-scroll"));
    m_column = WidgetStyle::columnLayout(content, 16, QMargins(20, 20, 20, 120));
    m_column->addWidget(new ToolScreenHero(
        QStringLiteral("图片标注"), QStringLiteral("添加箭头、方框、文字、马赛克或编号，实时所见即所得导出新图片。"),
        QStringLiteral("pencil.and.outline"), ToolCategory::Enhancement, std::nullopt, ImageAnnotationModel::toolID,
        content));
    addPicker(m_column, QStringLiteral("选择图片"), QStringLiteral("原图不会被修改，完全在本地处理"),
              &ImageAnnotationModel::pickPhoto, content, QStringLiteral("annotation-picker"));
    takeDrops(&ImageAnnotationModel::State::isExporting);

    // One parent for canvas, tools and palette, so that `render` can show or hide all three with a
    // single call.
    m_editing = new QWidget(content);
    auto* editing = WidgetStyle::columnLayout(m_editing, 16);
    m_section = new AnnotationCanvasSection(m_model, false, m_editing);
    editing->addWidget(m_section);
    m_toolPanel = AnnotationControlStyle::card(QStringLiteral("annotation-tool-card"), 16, m_editing);
    m_toolPanel->layout()->addWidget(new AnnotationToolPanel(m_model, m_toolPanel));
    editing->addWidget(m_toolPanel);
    m_palette = AnnotationControlStyle::card(QStringLiteral("annotation-palette-card"), 12, m_editing);
    m_palette->layout()->addWidget(new AnnotationPalette(m_model, m_palette));
    editing->addWidget(m_palette);
    m_column->addWidget(m_editing);

    addActionButton(
        m_column, QStringLiteral("annotation.export"), QStringLiteral("square.and.arrow.up"),
        QStringLiteral("annotation-export"), [this] { m_model->exportImage(); }, content);

    addResultSlot(m_column, ProcessingResultSlot::WhenEmpty::Hides, content, QStringLiteral("annotation-results"));
    m_column->addStretch(1);
}

void ImageAnnotationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitCanvasHeight();
}

// Without a preview there is no picture size to fit to, so the canvas keeps the height it has.
void ImageAnnotationView::fitCanvasHeight()
{
    if (!m_model->hasPreview())
        return;
    m_section->setCanvasHeight(int(
        ImageAnnotationModel::canvasHeight(QSizeF(width(), height()), QSizeF(m_model->state().preview.size()), false)));
}

// `m_editor` is set before `open`, so a `render` that runs meanwhile finds it and opens no second
// editor. Deletion on close empties the pointer again, which is what allows the next opening.
void ImageAnnotationView::presentFullScreen()
{
    m_editor = new AnnotationFullScreenEditor(m_model, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowState(m_editor->windowState() | Qt::WindowMaximized);
    m_editor->open();
}

void ImageAnnotationView::render()
{
    const ImageAnnotationModel::State& s = m_model->state();
    // Loading and exporting lock the same controls, so neither the photo nor its layers can be
    // changed through them during either.
    const bool busy = s.isExporting || s.isLoading;
    m_picker->setTexts(m_model->pickerTitle(),
                       AppLocalization::string(QStringLiteral("原图不会被修改，完全在本地处理")));
    m_picker->setEnabled(!busy);
    const bool editing = m_model->hasPreview();
    // `isVisibleTo(this)` tells whether the area would show if the view did, so the comparison
    // also holds while the view itself is hidden and `isVisible` would be false throughout. The
    // height is fitted here too because a photo can arrive without a resize.
    if (m_editing->isVisibleTo(this) != editing) {
        m_editing->setVisible(editing);
        fitCanvasHeight();
    }
    m_section->setEnabled(!busy);
    m_toolPanel->setEnabled(!busy);
    m_palette->setEnabled(!busy);
    // A picture with no layers offers no export, so undoing the last remaining layer hides the
    // button again.
    m_action->setVisible(editing && !s.history.layers.isEmpty());
    m_action->setTitleText(m_model->exportTitle());
    m_action->setActionDisabled(busy);

    // The retry callback holds a QPointer, so calling it after the model is gone does nothing.
    m_resultSlot->present(s.resultPath, QStringLiteral("标注图片已生成"), s.resultInputPath,
                          [model = QPointer<ImageAnnotationModel>(m_model)] {
                              if (model)
                                  model->exportImage();
                          });
    if (s.isFullScreen && !m_editor && editing)
        presentFullScreen();
    followError();
}
