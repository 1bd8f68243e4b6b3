#include "Support/PDFTestFiles.h"

#include <QFile>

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

void PDFTestFiles::write(const QString& path, int pageCount, const QString& tag, const QSizeF& size)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (int n = 1; n <= pageCount; ++n) {
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(size.width())
                                                        + " " + std::to_string(size.height()) + "] /Resources << >> >>");
        const std::string content = "% " + tag.toStdString() + " page " + std::to_string(n) + "\n";
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    QPDFWriter writer(pdf, QFile::encodeName(path).constData());
    writer.setCompressStreams(false);
    writer.write();
}

QList<QByteArray> PDFTestFiles::contents(const QString& path, bool decoded)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QList<QByteArray> result;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle stream = page.getObjectHandle().getKey("/Contents");
        const auto data = decoded ? stream.getStreamData() : stream.getRawStreamData();
        result << QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
    }
    return result;
}

int PDFTestFiles::pageCount(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

bool PDFTestFiles::hasInfoOrOutline(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    return pdf.getTrailer().hasKey("/Info") || pdf.getRoot().hasKey("/Outlines");
}

void PDFTestFiles::writeTextPages(const QString& path, const QList<TextPage>& pages)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper helper(pdf);
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const TextPage& spec = pages[i];
        std::string dict = "<< /Type /Page /MediaBox " + pdfTestRectangle(spec.mediaBox);
        if (spec.cropBox)
            dict += " /CropBox " + pdfTestRectangle(*spec.cropBox);
        if (spec.rotate != 0)
            dict += " /Rotate " + std::to_string(spec.rotate);
        dict += " >>";
        QPDFObjectHandle page = QPDFObjectHandle::parse(dict);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", font);
        resources.replaceKey("/Font", fonts);
        page.replaceKey("/Resources", resources);
        const QRectF box = spec.cropBox.value_or(spec.mediaBox);
        const double size = std::max(0.1, std::min(24.0, box.height() / 4));
        std::string content = "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(box.left() + size / 2) + " "
            + std::to_string(box.top() + box.height() / 2) + " Td (Page " + std::to_string(i + 1) + " text) Tj ET\n";
        if (spec.paddingBytes > 0)
            content += "%" + std::string(size_t(spec.paddingBytes), 'x') + "\n";
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    QPDFWriter writer(pdf, QFile::encodeName(path).constData());
    writer.setCompressStreams(false);
    writer.write();
}

void PDFTestFiles::writeEncrypted(const QString& source, const QString& target, const std::string& user,
                                  const std::string& owner, bool allowPrinting)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(source).constData());
    QPDFWriter writer(pdf, QFile::encodeName(target).constData());
    writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, false, false, false, false, false,
                                     allowPrinting ? qpdf_r3p_full : qpdf_r3p_none, true);
    writer.write();
}
