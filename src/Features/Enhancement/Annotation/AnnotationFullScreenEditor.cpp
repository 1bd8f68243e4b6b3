/*
 * Lays out a modal annotation window with a title bar, the canvas section and a scrolling tool
 * area, all working on the model passed in. The constructor builds the children, then subscribes
 * to the model's stateChanged and renders once. Closing runs both ways: finishing the dialog
 * clears the model's full-screen flag, and clearing the flag elsewhere closes the dialog. The
 * dialog keeps a plain pointer to the model, which must stay alive as long as the dialog does.
 */
#include "Features/Enhancement/Annotation/AnnotationFullScreenEditor.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Annotation/AnnotationCanvasSection.h"
#include "Features/Enhancement/Annotation/AnnotationControlStyle.h"
#include "Features/Enhancement/Annotation/AnnotationPalette.h"
#include "Features/Enhancement/Annotation/AnnotationToolPanel.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QScrollArea>

AnnotationFullScreenEditor::AnnotationFullScreenEditor(ImageAnnotationModel* model, QWidget* parent)
    : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("annotation-fullscreen-editor"));
    const QString title = AppLocalization::string(QStringLiteral("图片标注"));
    setWindowTitle(title);
    setModal(true);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, AppTheme::canvas());
    setPalette(background);

    auto* layout = WidgetStyle::columnLayout(this, 0);
    layout->addWidget(WidgetStyle::sheetTopBar(this, title, AppLocalization::string(QStringLiteral("完成")),
                                               QStringLiteral("annotation-fullscreen-done")));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(8);
    m_section = new AnnotationCanvasSection(m_model, true, this);
    // The stretch of 1 gives the canvas the height left over, since the tool area below has a
    // fixed height.
    body->addWidget(m_section, 1);

    // The tool panel and the palette, as on the screen, in a scrolling area under the canvas.
    auto* tools = new QWidget;
    auto* toolsLayout = WidgetStyle::columnLayout(tools, 12, QMargins(4, 4, 4, 4));
    m_toolPanel = AnnotationControlStyle::card({}, 16, tools);
    m_toolPanel->layout()->addWidget(new AnnotationToolPanel(m_model, m_toolPanel));
    toolsLayout->addWidget(m_toolPanel);
    m_palette = AnnotationControlStyle::card({}, 12, tools);
    m_palette->layout()->addWidget(new AnnotationPalette(m_model, m_palette));
    toolsLayout->addWidget(m_palette);
    toolsLayout->addStretch(1);
    m_tools = new QScrollArea(this);
    m_tools->setObjectName(QStringLiteral("annotation-fullscreen-tools"));
    // `tools` was created without a parent; the scroll area takes ownership of it here.
    m_tools->setWidget(tools);
    m_tools->setWidgetResizable(true);
    m_tools->setFrameShape(QFrame::NoFrame);
    m_tools->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tools->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns the widget's background filling on; done earlier, it
    // would be undone and the canvas colour would not show through.
    tools->setAutoFillBackground(false);
    body->addWidget(m_tools);
    layout->addLayout(body, 1);

    // finished is emitted for accept and reject alike, so the button, Escape and closing the
    // window all reset the flag. The model is the context object, so the connection ends with it.
    connect(this, &QDialog::finished, m_model, [model = m_model] { model->setFullScreen(false); });
    connect(m_model, &ImageAnnotationModel::stateChanged, this, &AnnotationFullScreenEditor::render);
    render();
}

void AnnotationFullScreenEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitHeights();
}

// height() is the whole window's height, title bar and margins included. It runs on every resize,
// so the fixed height keeps following the window.
void AnnotationFullScreenEditor::fitHeights()
{
    // The tools take at most 40 % of the height, 260 points at most; the canvas the rest.
    m_tools->setFixedHeight(int(ImageAnnotationModel::fullScreenToolAreaHeight(height())));
}

// Only the canvas and the two cards are disabled while busy, so the title bar still works during
// an export. The isVisible() test keeps the first call, made from the constructor before the
// window is shown, from closing it. It also stops a second accept() when finished clears the flag,
// as the dialog is already hidden by then.
void AnnotationFullScreenEditor::render()
{
    const ImageAnnotationModel::State& s = m_model->state();
    const bool busy = s.isExporting || s.isLoading;
    m_section->setEnabled(!busy);
    m_toolPanel->setEnabled(!busy);
    m_palette->setEnabled(!busy);
    // "完成" and Escape close the window; so does the model leaving full screen.
    if (!s.isFullScreen && isVisible())
        accept();
}
