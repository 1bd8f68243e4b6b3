/*
 * Has qpdf parse a PDF first, then hands a callback the path to render from: the file itself when
 * qpdf cannot read it or its page tree is sound, otherwise a flattened copy that is fully written
 * before the callback runs.
 */
#include "Core/Services/PDFDocumentLoader.h"

#include "Core/Services/PDFPageTree.h"
#include "Core/Services/WorkingCopyFolder.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <optional>

bool PDFDocumentLoader::openFlat(const QString& path, const std::function<void(const QString& renderable)>& open)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        pdf->processFile(QFile::encodeName(path).constData());
    } catch (const std::exception&) {
        open(path);
        return true;
    }
    // Declared outside the try so that the folder lives until `open` has returned.
    std::optional<WorkingCopyFolder> folder;
    QString copy;
    try {
        if (PDFPageTree::isSound(PDFPageTree::inspect(*pdf))) {
            pdf.reset();
            open(path);
            return true;
        }
        PDFPageTree::flatten(*pdf);
        folder.emplace();
        copy = folder->newFilePath(QStringLiteral("flat"), QStringLiteral("pdf"));
        // The writer reads its file name again when it writes.
        const QByteArray name = QFile::encodeName(copy);
        QPDFWriter writer(*pdf, name.constData());
        writer.setPreserveEncryption(false);
        // Streams already compressed are carried over undecoded, as only the page tree changes.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
    } catch (const std::exception&) {
        // A tree that contains itself, or no room for the copy: nothing safe to hand over.
        return false;
    }
    pdf.reset();
    open(copy);
    return true;
}

QPdfDocument::Error PDFDocumentLoader::load(QPdfDocument& document, const QString& path)
{
    // Stays the result when openFlat gives up before calling back.
    QPdfDocument::Error error = QPdfDocument::Error::InvalidFileFormat;
    openFlat(path, [&](const QString& renderable) { error = document.load(renderable); });
    return error;
}
