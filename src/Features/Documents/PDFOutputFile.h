#pragma once

#include <QFile>
#include <QString>

#include <qpdf/Pipeline.hh>

#include <functional>

class QPDF;
class QPDFWriter;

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

    // Writes `pdf` as a new file at `path` through such a pipeline, streams keeping their stored
    // filters unless `configure` (run on the writer before it writes) says otherwise.
    static void writeDocument(QPDF& pdf, const QString& path, const std::function<void(QPDFWriter&)>& configure = {});

private:
    QFile m_file;
    bool m_failed = false;
};
