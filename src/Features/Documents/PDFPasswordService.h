#pragma once

#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>

// Thrown by PDFPasswordService::unlock when the password does not open the document. It is an
// invalid-PDF error to whoever does not tell it apart.
class PDFPasswordRefused : public ProcessingError {
public:
    PDFPasswordRefused() : ProcessingError(Case::InvalidPDF) {}
};

// Writes a copy of a PDF protected by an open password (AES-256, the password opening it and
// also owning it, every permission granted), or an unprotected copy of a protected PDF, with
// qpdf in-process; the password never leaves the process. Passwords are used without the white
// space and line breaks around them, prepared as AES-256 asks (SASLprep, so every spelling of
// the same text opens the file), as UTF-8. Each call writes one new file into the exporter's
// folder under a temporary name renamed into place; the input is only read. Safe on any thread.
class PDFPasswordService {
public:
    // The longest prepared password (UTF-8) a new file is protected with: poppler, the engine of
    // the usual desktop viewers, refuses longer AES-256 passwords.
    static constexpr size_t kMaxProtectPasswordBytes = 32;
    // The longest password AES-256 uses; longer ones count up to here when unlocking.
    static constexpr size_t kMaxPasswordBytes = 127;

    explicit PDFPasswordService(FileExportService exporter);

    // "protected-pdf-….pdf". Any protection the input had is replaced. Throws
    // ProcessingError::invalidPDF (empty password, one that SASLprep refuses or one over 32
    // bytes, not a readable PDF, an open password, no pages) and ProcessingError::unableToWrite.
    QString protect(const QString& path, const QString& password) const;
    // "unlocked-pdf-….pdf" with the same objects, pages and content streams and no encryption
    // (a document without an open password is copied likewise). Throws PDFPasswordRefused for a
    // password that does not open it, ProcessingError::invalidPDF (empty password, not a
    // readable PDF, no pages) and ProcessingError::unableToWrite.
    QString unlock(const QString& path, const QString& password) const;

    // The password as it is used: white space and line breaks removed at both ends.
    static QString trimmedPassword(const QString& password);
    // The trimmed password prepared by SASLprep (RFC 4013: mapped, normalised to NFKC), as
    // UTF-8; none when it holds what the profile prohibits (control characters, say). Code
    // points newer than the profile's tables (emoji) are taken as they are.
    static std::optional<std::string> preparedPassword(const QString& password);
    // Whether the file opens only with a password (false for a file that does not open).
    static bool needsPassword(const QString& path);

private:
    FileExportService m_exporter;
};
