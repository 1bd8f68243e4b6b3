#pragma once

#include "Shared/Components/PDFPreviewSheetItem.h"

#include <QDialog>

class PDFPreview;

// The sheet in which the result card shows a whole PDF: the file name as a small title, a
// Done button, and the scrolling document.
class PDFPreviewSheet : public QDialog {
    Q_OBJECT
public:
    PDFPreviewSheet(const PDFPreviewSheetItem& item, QWidget* parent = nullptr);

    PDFPreviewSheetItem item() const { return m_item; }
    PDFPreview* preview() const { return m_preview; }

private:
    PDFPreviewSheetItem m_item;
    PDFPreview* m_preview;
};
