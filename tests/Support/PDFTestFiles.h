#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// Small PDFs made and read back with qpdf, for the PDF engine and the screens built on it.
namespace PDFTestFiles {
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
    QRectF cropBox;                            // none when empty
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
} // namespace PDFTestFiles
