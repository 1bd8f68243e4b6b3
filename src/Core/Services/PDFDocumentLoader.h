#pragma once

#include <QPdfDocument>
#include <QString>

#include <functional>

// Opens PDFs for renderers. A page tree that is deep, whose /Count does not match its pages, or
// that lists a page twice makes renderers hang or show pages that are not there, so such a file
// is first rewritten by qpdf with a flat tree into a private copy, which the renderer reads
// instead. The copy's name goes at once; the open file stays readable until the renderer closes
// it. A file qpdf cannot open (an open password, say) goes to the renderer as it is, which tells
// why. Any thread; the document is the caller's.
namespace PDFDocumentLoader {
// Calls `open` once, with `path` or with a flat copy of it, and returns true; false without
// calling it when the page tree contains itself or the copy cannot be written.
bool openFlat(const QString& path, const std::function<void(const QString& renderable)>& open);
// As QPdfDocument::load; InvalidFileFormat for a page tree that contains itself.
QPdfDocument::Error load(QPdfDocument& document, const QString& path);
} // namespace PDFDocumentLoader
