#include "Features/Documents/PDFPasswordService.h"

#include "Features/Documents/PDFOutputFile.h"
#include "Features/Documents/PDFService.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <string>

namespace {

enum class PasswordWriteMode { Protect, Unlock };

// Opens `path` with `password` (UTF-8) and checks its page tree; a wrong password and a
// damaged file are told apart.
std::unique_ptr<QPDF> openWithPassword(const QString& path, const std::string& password)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        pdf->processFile(QFile::encodeName(path).constData(), password.empty() ? nullptr : password.c_str());
        if (QPDFPageDocumentHelper(*pdf).getAllPages().empty())
            throw ProcessingError::invalidPDF();
    } catch (const ProcessingError&) {
        throw;
    } catch (const QPDFExc& error) {
        if (error.getErrorCode() == qpdf_e_password)
            throw PDFPasswordRefused();
        throw ProcessingError::invalidPDF();
    } catch (const std::exception&) {
        throw ProcessingError::invalidPDF();
    }
    return pdf;
}

QString writePasswordCopy(const FileExportService& exporter, QPDF& pdf, PasswordWriteMode mode,
                          const std::string& password, const QString& baseName)
{
    return PDFService(exporter).writeNewFile(baseName, [&](const QString& temporary) {
        try {
            PDFOutputFile file(temporary);
            QPDFWriter writer(pdf);
            writer.setOutputPipeline(&file);
            // Streams keep their stored filters; only the encryption changes.
            writer.setDecodeLevel(qpdf_dl_none);
            if (mode == PasswordWriteMode::Protect) {
                writer.setR6EncryptionParameters(password.c_str(), password.c_str(), true, true, true, true, true, true,
                                                 qpdf_r3p_full, true);
            } else {
                writer.setPreserveEncryption(false);
            }
            writer.write();
            file.close();
        } catch (const QPDFSystemError&) {
            throw ProcessingError::unableToWrite();
        } catch (const std::bad_alloc&) {
            throw ProcessingError::unableToWrite();
        } catch (const ProcessingError&) {
            throw;
        } catch (const std::exception&) {
            // Objects that turn out damaged only when they are read for writing.
            throw ProcessingError::invalidPDF();
        }
    });
}

} // namespace

PDFPasswordService::PDFPasswordService(FileExportService exporter)
    : m_exporter(std::move(exporter))
{
}

QString PDFPasswordService::trimmedPassword(const QString& password)
{
    return password.trimmed();
}

bool PDFPasswordService::needsPassword(const QString& path)
{
    try {
        openWithPassword(path, {});
    } catch (const PDFPasswordRefused&) {
        return true;
    } catch (const std::exception&) {
    }
    return false;
}

QString PDFPasswordService::protect(const QString& path, const QString& password) const
{
    const std::string trimmed = trimmedPassword(password).toStdString();
    if (trimmed.empty())
        throw ProcessingError::invalidPDF();
    // Readers disagree on longer AES-256 passwords (some use the first 127 bytes, some all of
    // them), so such a file would not open everywhere with the password that made it.
    if (trimmed.size() > kMaxPasswordBytes)
        throw ProcessingError::invalidPDF();
    std::unique_ptr<QPDF> pdf;
    try {
        pdf = openWithPassword(path, {});
    } catch (const PDFPasswordRefused&) {
        // A file that asks for a password first is not a readable PDF here.
        throw ProcessingError::invalidPDF();
    }
    return writePasswordCopy(m_exporter, *pdf, PasswordWriteMode::Protect, trimmed, QStringLiteral("protected-pdf"));
}

QString PDFPasswordService::unlock(const QString& path, const QString& password) const
{
    const std::string trimmed = trimmedPassword(password).toStdString();
    if (trimmed.empty())
        throw ProcessingError::invalidPDF();
    std::unique_ptr<QPDF> pdf;
    try {
        pdf = openWithPassword(path, trimmed);
    } catch (const PDFPasswordRefused&) {
        // A file restricted only by an owner password opens without one: it is copied plainly.
        try {
            pdf = openWithPassword(path, {});
        } catch (const PDFPasswordRefused&) {
            throw PDFPasswordRefused();
        }
    }
    return writePasswordCopy(m_exporter, *pdf, PasswordWriteMode::Unlock, trimmed, QStringLiteral("unlocked-pdf"));
}
