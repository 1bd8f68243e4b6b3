#pragma once

#include <QFile>
#include <QString>

#include <qpdf/Pipeline.hh>

// Where qpdf writes a new PDF: a new file whose every write and the final flush are checked, so
// a full disk or a file-size limit fails the write (ProcessingError::unableToWrite) instead of
// leaving a cut-off file that looks finished. Hand it to QPDFWriter::setOutputPipeline and call
// close() once the writer is done (qpdf may finish its pipeline more than once).
class PDFOutputFile : public Pipeline {
public:
    // Creates the file, which must not exist yet; throws ProcessingError::unableToWrite.
    explicit PDFOutputFile(const QString& path);

    void write(unsigned char const* data, size_t length) override;
    // Flushes what was written so far.
    void finish() override;
    // Flushes and closes the file; throws ProcessingError::unableToWrite.
    void close();

private:
    QFile m_file;
    bool m_failed = false;
};
