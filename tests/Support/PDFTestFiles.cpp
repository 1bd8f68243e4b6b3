/*
 * Builds small PDFs and reads them back for checking. Most writers assemble a QPDF in memory,
 * parse page dictionaries from strings and end in save(), while writeDrawn() paints through Qt
 * instead. The readers open the file afresh each time, so they judge what reached the disk, and
 * popplerPageCount() asks a separate program for a second opinion. Nothing is kept between calls.
 * Errors in qpdf surface as exceptions, whereas the pdfinfo route reports them as -1.
 */
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>

namespace {

std::string pdfTestRectangle(const QRectF& r)
{
    return "[" + std::to_string(r.left()) + " " + std::to_string(r.top()) + " " + std::to_string(r.right()) + " "
           + std::to_string(r.bottom()) + "]";
}

} // namespace

void PDFTestFiles::save(QPDF& pdf, const QString& path, const std::function<void(QPDFWriter&)>& configure)
{
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(pdf, name.constData());
    // The default argument is an empty std::function, and calling that would throw.
    if (configure)
        configure(writer);
    writer.write();
}

void PDFTestFiles::write(const QString& path, int pageCount, const QString& tag, const QSizeF& size)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (int n = 1; n <= pageCount; ++n) {
        QPDFObjectHandle page =
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(size.width()) + " "
                                    + std::to_string(size.height()) + "] /Resources << >> >>");
        // A line starting with % is a comment in a content stream, so the page stays blank while
        // its bytes still name the tag and the page.
        const std::string content = "% " + tag.toStdString() + " page " + std::to_string(n) + "\n";
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    // By default qpdf would compress the streams, and contents() would then return packed bytes
    // instead of this text unless asked to decode.
    save(pdf, path, [](QPDFWriter& writer) { writer.setCompressStreams(false); });
}

QList<QByteArray> PDFTestFiles::contents(const QString& path, bool decoded)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QList<QByteArray> result;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        // Expects /Contents to be one stream, as the writers here make it; an array of streams is
        // not joined.
        QPDFObjectHandle stream = page.getObjectHandle().getKey("/Contents");
        const auto data = decoded ? stream.getStreamData() : stream.getRawStreamData();
        // Copies the bytes, since the buffer goes away with `data` at the end of each turn.
        result << QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
    }
    return result;
}

int PDFTestFiles::pageCount(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    // Takes the size of the page list qpdf collects, not the root's /Count entry, which
    // writeLyingCount() falsifies.
    return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

bool PDFTestFiles::hasInfoOrOutline(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    // The two entries live in different places: /Info hangs from the trailer, /Outlines from the
    // catalogue. Only their presence counts, not what they hold.
    return pdf.getTrailer().hasKey("/Info") || pdf.getRoot().hasKey("/Outlines");
}

void PDFTestFiles::writeText(const QString& path, int pageCount, const PDFTextPageLayout& layout)
{
    // Always a decimal point and two digits, whatever the locale, as PDF syntax needs.
    const auto number = [](double value) { return QString::number(value, 'f', 2).toStdString(); };
    const auto rectangle = [&number](const QRectF& r) {
        return "[" + number(r.left()) + " " + number(r.top()) + " " + number(r.right()) + " " + number(r.bottom())
               + "]";
    };
    QPDF pdf;
    pdf.emptyPDF();
    // Made indirect so that all pages refer to one font object instead of each carrying a copy.
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper pages(pdf);
    // Text and link are placed inside the crop box when there is one, because viewers show nothing
    // outside it.
    const QRectF shown = layout.cropBox.isEmpty() ? layout.mediaBox : layout.cropBox;
    for (int n = 1; n <= pageCount; ++n) {
        std::string dictionary = "<< /Type /Page /MediaBox " + rectangle(layout.mediaBox);
        if (!layout.cropBox.isEmpty())
            dictionary += " /CropBox " + rectangle(layout.cropBox);
        if (layout.rotate != 0)
            dictionary += " /Rotate " + std::to_string(layout.rotate);
        dictionary += " >>";
        QPDFObjectHandle page = QPDFObjectHandle::parse(dictionary);
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> >>");
        // getKey() hands back a handle to the same dictionary, so this changes `resources` in
        // place.
        resources.getKey("/Font").replaceKey("/F1", font);
        page.replaceKey("/Resources", resources);
        // With the default 612 by 792 box the text starts at x = 10, y = 396.
        const double x = shown.left() + 10;
        const double y = shown.center().y();
        const std::string content =
            "BT /F1 12 Tf " + number(x) + " " + number(y) + " Td (Marker page " + std::to_string(n) + ") Tj ET\n";
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        // The rectangle starts 2 points below the baseline to take in descenders: at x = 10, y =
        // 396 it is [10.00 394.00 90.00 408.00].
        QPDFObjectHandle link = QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect " + rectangle(QRectF(x, y - 2, 80, 14))
            + " /A << /S /URI /URI (https://example.invalid/" + std::to_string(n) + ") >> >>");
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({pdf.makeIndirectObject(link)}));
        pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    // No configuration here, so the streams are stored compressed and contents() needs `decoded`
    // to show the text.
    save(pdf, path);
}

void PDFTestFiles::writeDrawn(const QString& path, int pages, bool landscapeFirst)
{
    QPdfWriter writer(path);
    // Size, resolution and first orientation must be set before the painter starts, as that opens
    // page one.
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    if (landscapeFirst)
        writer.setPageOrientation(QPageLayout::Landscape);
    // Declared after the writer so that it is destroyed first, which ends the painting while the
    // writer still exists.
    QPainter painter(&writer);
    for (int n = 1; n <= pages; ++n) {
        if (n > 1) {
            // A new orientation takes effect with the next page, so it has to come before
            // newPage(). Only page one can therefore be landscape.
            writer.setPageOrientation(QPageLayout::Portrait);
            writer.newPage();
        }
        const QRect page = painter.viewport();
        // Steps of 47 degrees keep neighbouring pages apart in hue: 47, 94, 141, and page 8 wraps
        // from 376 to 16.
        painter.fillRect(QRect(0, 0, page.width(), page.height() / 5), QColor::fromHsv((n * 47) % 360, 120, 230));
        painter.setPen(Qt::black);
        QFont font = painter.font();
        font.setPixelSize(page.height() / 4);
        painter.setFont(font);
        painter.drawText(page, Qt::AlignCenter, QString::number(n));
        for (int line = 0; line < 6; ++line)
            painter.fillRect(QRect(page.width() / 8, page.height() * 3 / 4 + line * 14, page.width() * 3 / 4, 5),
                             QColor(180, 180, 180));
    }
}

void PDFTestFiles::writeTextPages(const QString& path, const QList<TextPage>& pages)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper helper(pdf);
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const TextPage& wanted = pages[i];
        std::string dict = "<< /Type /Page /MediaBox " + pdfTestRectangle(wanted.mediaBox);
        // Unlike writeText(), which drops an empty crop box, this writes whatever rectangle was
        // given, even an empty one.
        if (wanted.cropBox)
            dict += " /CropBox " + pdfTestRectangle(*wanted.cropBox);
        if (wanted.rotate != 0)
            dict += " /Rotate " + std::to_string(wanted.rotate);
        dict += " >>";
        QPDFObjectHandle page = QPDFObjectHandle::parse(dict);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", font);
        resources.replaceKey("/Font", fonts);
        page.replaceKey("/Resources", resources);
        const QRectF box = wanted.cropBox.value_or(wanted.mediaBox);
        // A quarter of the box height, held between 0.1 and 24 points: a height of 792 gives 24,
        // 40 gives 10, and 0.2 gives 0.1 rather than 0.05. Tiny boxes thus still get text of a
        // positive size.
        const double size = std::max(0.1, std::min(24.0, box.height() / 4));
        std::string content = "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(box.left() + size / 2) + " "
                              + std::to_string(box.top() + box.height() / 2) + " Td (Page " + std::to_string(i + 1)
                              + " text) Tj ET\n";
        // Adds paddingBytes + 2 bytes, counting the % and the line break; as a comment it draws
        // nothing.
        if (wanted.paddingBytes > 0)
            content += "%" + std::string(size_t(wanted.paddingBytes), 'x') + "\n";
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    // Compression would shrink the run of x's to almost nothing and the file would not be large.
    save(pdf, path, [](QPDFWriter& writer) { writer.setCompressStreams(false); });
}

void PDFTestFiles::writeEncrypted(const QString& source, const QString& target, const std::string& user,
                                  const std::string& owner, bool allowPrinting)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(source).constData());
    save(pdf, target, [&](QPDFWriter& writer) {
        // The flags go by position: accessibility is allowed, then extraction, assembly,
        // annotation, form filling and other changes are refused. Printing is full or none, and
        // the last flag encrypts the metadata too.
        writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, false, false, false, false, false,
                                         allowPrinting ? qpdf_r3p_full : qpdf_r3p_none, true);
    });
}

void PDFTestFiles::writeDeepTree(const QString& source, const QString& target, int depth)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(source).constData());
    // Collected before the tree is rebuilt, since the loop below cuts the root off from its old
    // kids.
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    QPDFObjectHandle parent = pdf.getRoot().getKey("/Pages");
    // Each turn hangs one new node as the only kid of the one before. A depth of 2 gives root,
    // node, node, pages; a depth of 0 leaves the pages directly under the root.
    for (int level = 0; level < depth; ++level) {
        QPDFObjectHandle node = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Kids [] >>"));
        // /Count means the pages below a node, not its direct kids, so every level carries the
        // full number.
        node.replaceKey("/Count", QPDFObjectHandle::newInteger(qint64(pages.size())));
        node.replaceKey("/Parent", parent);
        parent.replaceKey("/Kids", QPDFObjectHandle::newArray({node}));
        parent = node;
    }
    std::vector<QPDFObjectHandle> kids;
    for (const QPDFPageObjectHelper& page : pages) {
        QPDFObjectHandle object = page.getObjectHandle();
        // Pages must point back to the node that now lists them, or the links up and down would
        // disagree.
        object.replaceKey("/Parent", parent);
        kids.push_back(object);
    }
    parent.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
    save(pdf, target);
}

void PDFTestFiles::writeLyingCount(const QString& source, const QString& target, int claimed)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(source).constData());
    // Only the number changes; /Kids still lists the real pages.
    pdf.getRoot().getKey("/Pages").replaceKey("/Count", QPDFObjectHandle::newInteger(claimed));
    save(pdf, target);
}

bool PDFTestFiles::hasFlatTree(const QString& path, const std::string& password)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData(), password.empty() ? nullptr : password.c_str());
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle kids = root.getKey("/Kids");
    // Comparing /Count with the direct kids is enough because the loop below accepts only leaves:
    // three pages need /Count 3 and three kids. An empty array with /Count 0 passes.
    if (!kids.isArray() || !root.getKey("/Count").isInteger()
        || root.getKey("/Count").getIntValue() != kids.getArrayNItems())
        return false;
    for (int i = 0; i < kids.getArrayNItems(); ++i) {
        QPDFObjectHandle kid = kids.getArrayItem(i);
        // A kid with /Kids is an inner node, whatever its /Type says.
        if (kid.hasKey("/Kids") || !kid.getKey("/Type").isNameAndEquals("/Page"))
            return false;
    }
    return true;
}

int PDFTestFiles::popplerPageCount(const QString& path, const QString& password)
{
    QProcess pdfinfo;
    QStringList arguments;
    if (!password.isEmpty())
        arguments << QStringLiteral("-upw") << password;
    pdfinfo.start(QStringLiteral("pdfinfo"), arguments << path);
    // Also covers a pdfinfo that could not be started, as waitForFinished() then returns false.
    if (!pdfinfo.waitForFinished(RealWait::ceilingMs) || pdfinfo.exitCode() != 0)
        return -1;
    // The multiline option lets ^ and $ match at each line, so "Pages:   3" is found amid the
    // other output and yields 3.
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}
