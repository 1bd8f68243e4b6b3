#pragma once

#include <QString>

// The PDF that the result card shows in its sheet; its identity is the file itself.
struct PDFPreviewSheetItem {
    QString path;

    const QString& id() const { return path; }
    friend bool operator==(const PDFPreviewSheetItem&, const PDFPreviewSheetItem&) = default;
};
