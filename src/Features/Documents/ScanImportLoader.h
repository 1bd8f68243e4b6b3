#pragma once

#include "Features/Documents/Scanner/ScannedDocumentPage.h"

#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CancellationToken;
class QObject;

// Turns picked or dropped files into scan pages: every PDF page one page, rendered on white; every
// other file one picture, decoded upright. Files that cannot be read (damaged, locked or page-less
// PDFs, text, folders, FIFOs) are skipped without a word, as an import of many files should go on.
// Decoded pages are held until delivery, so a load stops once they would pass a byte budget and
// says how many pages it left out. Any thread; no state.
namespace ScanImportLoader {

// 1.5 GiB of decoded pages.
constexpr qint64 defaultByteLimit = qint64(1536) * 1024 * 1024;

struct Result {
    // In file order, PDF pages in page order; each with the whole picture as outline and no filter.
    QList<ScannedDocumentPage> pages;
    // Pages not read because the budget was reached: the rest of the PDF being read and every
    // later file's pages (a PDF's page count, one for a picture whose header says its size).
    qint64 pagesLeftOut = 0;
};

// The pixel size a PDF page of `points` is rendered at: scaled by the smallest of 2, 2400 ÷ width
// and 3200 ÷ height, so both sides keep the page's aspect; empty for a page without size.
QSize pdfPagePixelSize(const QSizeF& points);

// Whether the file is read as a PDF: its extension, in any case, is "pdf".
bool isPDFPath(const QString& path);

// Reads `paths` in order. `pageRead` (may be empty) hears the number of pages read so far after
// each one. Throws OperationCancelled when `token` is cancelled (checked before every file and
// page); nothing is handed over then.
Result load(const QStringList& paths, const CancellationToken& token, const std::function<void(qint64)>& pageRead = {},
            qint64 byteLimit = defaultByteLimit);

// load() off the GUI thread: `pageRead` hears each page read and `finish` the pages, both on the
// GUI thread while `receiver` lives; a load that was cancelled or failed finishes with none.
void start(QObject* receiver, const QStringList& paths, const CancellationToken& token, qint64 byteLimit,
           std::function<void(qint64)> pageRead, std::function<void(const std::optional<Result>&)> finish);

} // namespace ScanImportLoader
