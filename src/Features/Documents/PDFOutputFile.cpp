#include "Features/Documents/PDFOutputFile.h"

#include "Core/Services/ProcessingError.h"

#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>

PDFOutputFile::PDFOutputFile(const QString& path) : Pipeline("pdf output file", nullptr), m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ProcessingError::unableToWrite();
}

void PDFOutputFile::write(unsigned char const* data, size_t length)
{
    while (length > 0 && !m_failed) {
        const qint64 chunk = qint64(std::min<size_t>(length, size_t(1) << 30));
        const qint64 written = m_file.write(reinterpret_cast<const char*>(data), chunk);
        if (written <= 0) {
            m_failed = true;
            break;
        }
        data += written;
        length -= size_t(written);
    }
    // The writer stops at the first failure; while it unwinds from another error, throwing
    // again would end the program.
    if (m_failed && std::uncaught_exceptions() == 0)
        throw ProcessingError::unableToWrite();
}

void PDFOutputFile::finish()
{
    // qpdf also finishes its pipelines while unwinding: a failure is only noted here.
    if (!m_failed && !m_file.flush())
        m_failed = true;
}

void PDFOutputFile::close()
{
    const bool flushed = !m_failed && m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError)
        throw ProcessingError::unableToWrite();
}

void PDFOutputFile::writeDocument(QPDF& pdf, const QString& path, const std::function<void(QPDFWriter&)>& configure)
{
    PDFOutputFile file(path);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&file);
    writer.setDecodeLevel(qpdf_dl_none);
    if (configure)
        configure(writer);
    writer.write();
    file.close();
}
