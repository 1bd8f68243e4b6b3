#include "Core/Services/PDFDocumentLoader.h"

#include "Core/Services/PDFPageTree.h"
#include "Core/Services/WorkingCopyFolder.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

QPdfDocument::Error PDFDocumentLoader::load(QPdfDocument& document, const QString& path)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        pdf->processFile(QFile::encodeName(path).constData());
    } catch (const std::exception&) {
        return document.load(path);
    }
    try {
        if (PDFPageTree::isSound(PDFPageTree::inspect(*pdf)))
            return document.load(path);
        PDFPageTree::flatten(*pdf);
        const WorkingCopyFolder folder;
        const QString copy = folder.newFilePath(QStringLiteral("flat"), QStringLiteral("pdf"));
        {
            // The writer reads its file name again when it writes.
            const QByteArray name = QFile::encodeName(copy);
            QPDFWriter writer(*pdf, name.constData());
            writer.setPreserveEncryption(false);
            writer.setDecodeLevel(qpdf_dl_none);
            writer.write();
        }
        return document.load(copy);
    } catch (const std::exception&) {
        // A tree that contains itself, or no room for the copy: nothing safe to hand over.
        return QPdfDocument::Error::InvalidFileFormat;
    }
}
