/*
 * Builds a modal dialog from a title bar and a PDFPreview, both named after the file. The
 * constructor only sets up the widgets: the preview starts opening the PDF when the dialog is
 * shown.
 */
#include "Shared/Components/PDFPreviewSheet.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/Components/PDFPreview.h"
#include "Shared/Components/WidgetStyle.h"

#include <QFileInfo>
#include <QVBoxLayout>

PDFPreviewSheet::PDFPreviewSheet(const PDFPreviewSheetItem& item, QWidget* parent)
    : QDialog(parent), m_item(item), m_preview(new PDFPreview(item.path, QPdfView::PageMode::MultiPage, this))
{
    setObjectName(QStringLiteral("pdf-preview-sheet"));
    const QString name = QFileInfo(item.path).fileName();
    setWindowTitle(name);
    setModal(true);
    resize(640, 760);

    auto* layout = WidgetStyle::columnLayout(this, 0);

    layout->addWidget(WidgetStyle::sheetTopBar(this, name, AppLocalization::string(QStringLiteral("recent.done")),
                                               QStringLiteral("pdf-preview-sheet-done")));
    // The stretch gives the preview the extra height when the sheet grows.
    layout->addWidget(m_preview, 1);
}
