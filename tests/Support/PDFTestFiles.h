#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPDF;
class QPDFWriter;

// Small PDFs made and read back with qpdf, for the PDF engine and the screens built on it.
namespace PDFTestFiles {
// Writes `pdf` to `path`, after `configure` has set the writer up. The writer keeps a pointer
// to the encoded file name until it has written, so the name lives as long as the writer.
void save(QPDF& pdf, const QString& path, const std::function<void(QPDFWriter&)>& configure = {});
// A document of `pageCount` pages of `size` points; page n's content stream is
// "% <tag> page <n>" (uncompressed, so copies can be compared byte for byte).
void write(const QString& path, int pageCount, const QString& tag = QStringLiteral("doc"),
           const QSizeF& size = QSizeF(200, 300));
// The raw (stored) bytes of each page's content stream, in page order; decoded when asked.
QList<QByteArray> contents(const QString& path, bool decoded = false);
int pageCount(const QString& path);
// Whether the trailer has /Info or the catalogue an /Outlines entry.
bool hasInfoOrOutline(const QString& path);
// The boxes and turn of the pages `writeText` makes.
struct PDFTextPageLayout {
    QRectF mediaBox = QRectF(0, 0, 612, 792); // PDF user space (y upwards)
    QRectF cropBox;                           // none when empty
    int rotate = 0;
};
// A document whose page n shows the text "Marker page <n>" in Helvetica near the middle of its
// crop box (or media box) and carries one link annotation to "https://example.invalid/<n>".
void writeText(const QString& path, int pageCount, const PDFTextPageLayout& layout = {});
// A5 pages that show their number on a coloured band (drawn by QPdfWriter), so screenshots show
// pages; the first is landscape when asked.
void writeDrawn(const QString& path, int pages, bool landscapeFirst = false);

// A page with selectable text ("Page <n> text", Helvetica) and, to make the file large, a
// content-stream comment of `paddingBytes` bytes.
struct TextPage {
    QRectF mediaBox = QRectF(0, 0, 612, 792); // left, bottom, width, height in points
    std::optional<QRectF> cropBox;
    int rotate = 0;
    int paddingBytes = 0;
};
void writeTextPages(const QString& path, const QList<TextPage>& pages);
// A copy of `source` encrypted with AES-256 (R6): `user` opens it, `owner` lifts restrictions;
// an empty user password makes an owner-restricted file that opens without asking.
void writeEncrypted(const QString& source, const QString& target, const std::string& user, const std::string& owner,
                    bool allowPrinting = true);

// Copies of `source` with hostile page trees: its pages hung `depth` levels below the root, one
// node per level; or a root whose /Count claims `claimed` pages.
void writeDeepTree(const QString& source, const QString& target, int depth);
void writeLyingCount(const QString& source, const QString& target, int claimed);
// Whether every page hangs straight from the root and each /Count is true, read with qpdf's
// object walk (none of its page helpers).
bool hasFlatTree(const QString& path, const std::string& password = {});
// The page count poppler reads (pdfinfo), or -1 when it refuses the file.
int popplerPageCount(const QString& path, const QString& password = {});
} // namespace PDFTestFiles
