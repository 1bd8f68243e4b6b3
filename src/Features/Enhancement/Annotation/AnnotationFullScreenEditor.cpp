#include "Features/Enhancement/Annotation/AnnotationFullScreenEditor.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Annotation/AnnotationCanvasSection.h"
#include "Features/Enhancement/Annotation/AnnotationControlStyle.h"
#include "Features/Enhancement/Annotation/AnnotationPalette.h"
#include "Features/Enhancement/Annotation/AnnotationToolPanel.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ToolSurface.h"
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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(WidgetStyle::sheetTopBar(this, title, AppLocalization::string(QStringLiteral("完成")),
                                               QStringLiteral("annotation-fullscreen-done")));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(8);
    m_section = new AnnotationCanvasSection(m_model, true, this);
    body->addWidget(m_section, 1);

    // The tool panel and the palette, as on the screen, in a scrolling area under the canvas.
    auto* tools = new QWidget;
    auto* toolsLayout = new QVBoxLayout(tools);
    toolsLayout->setContentsMargins(4, 4, 4, 4);
    toolsLayout->setSpacing(12);
    auto* panelCard = new QWidget(tools);
    ToolSurface::apply(panelCard, AnnotationControlStyle::accent());
    auto* panelLayout = new QVBoxLayout(panelCard);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->addWidget(new AnnotationToolPanel(m_model, panelCard));
    toolsLayout->addWidget(panelCard);
    auto* paletteCard = new QWidget(tools);
    ToolSurface::apply(paletteCard, AnnotationControlStyle::accent());
    auto* paletteLayout = new QVBoxLayout(paletteCard);
    paletteLayout->setContentsMargins(12, 12, 12, 12);
    paletteLayout->addWidget(new AnnotationPalette(m_model, paletteCard));
    toolsLayout->addWidget(paletteCard);
    toolsLayout->addStretch(1);
    m_toolPanel = panelCard;
    m_palette = paletteCard;
    m_tools = new QScrollArea(this);
    m_tools->setObjectName(QStringLiteral("annotation-fullscreen-tools"));
    m_tools->setWidget(tools);
    m_tools->setWidgetResizable(true);
    m_tools->setFrameShape(QFrame::NoFrame);
    m_tools->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tools->viewport()->setAutoFillBackground(false);
    tools->setAutoFillBackground(false);
    body->addWidget(m_tools);
    layout->addLayout(body, 1);

    connect(this, &QDialog::finished, m_model, [model = m_model] { model->setFullScreen(false); });
    connect(m_model, &ImageAnnotationModel::stateChanged, this, &AnnotationFullScreenEditor::render);
    render();
}

void AnnotationFullScreenEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitHeights();
}

void AnnotationFullScreenEditor::fitHeights()
{
    // The tools take at most 40 % of the height, 260 points at most; the canvas the rest.
    m_tools->setFixedHeight(int(ImageAnnotationModel::fullScreenToolAreaHeight(height())));
}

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
