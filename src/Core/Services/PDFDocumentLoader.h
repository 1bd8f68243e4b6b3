#pragma once

#include <QPdfDocument>
#include <QString>

// Opens PDFs for QtPdf. A page tree that is deep, whose /Count does not match its pages, or
// that lists a page twice makes QtPdf hang or show pages that are not there, so such a file is
// first rewritten by qpdf with a flat tree into a private copy, which QtPdf reads instead. The
// copy's name goes at once; the open file stays readable until the document is closed. A file
// qpdf cannot open (an open password, say) goes to QtPdf as it is, which tells why. Any thread;
// the document is the caller's.
namespace PDFDocumentLoader {
// As QPdfDocument::load; InvalidFileFormat for a page tree that contains itself.
QPdfDocument::Error load(QPdfDocument& document, const QString& path);
} // namespace PDFDocumentLoader
