#pragma once

#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"

#include <QList>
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

// What SASLprep makes of a password (trimmed first).
struct PDFPasswordPreparation {
    enum class Refusal {
        None,
        Prohibited,     // control, private-use or direction-mark characters
        MixedDirection, // right-to-left letters beside left-to-right ones, or not at both ends
    };
    // One character as typed (a user-perceived character) and what preparation makes of it.
    struct Change {
        QString typed;
        QString prepared;
        friend bool operator==(const Change&, const Change&) = default;
    };
    std::optional<std::string> prepared; // UTF-8; none when refused
    Refusal refusal = Refusal::None;
    // The characters preparation changes, in order, each once: empty when the prepared form is
    // the password as typed.
    QList<Change> changes;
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
    // ProcessingError::invalidPDF (empty password, one that SASLprep refuses or changes, one
    // over 32 bytes, not a readable PDF, an open password, no pages) and
    // ProcessingError::unableToWrite. A password that preparation changes (a no-break space,
    // a decomposed accent, full-width letters, a soft hyphen, a ligature) is refused: poppler
    // and qpdf compare the bytes as typed, readers that follow AES-256 the prepared ones, so
    // no one spelling would open the file in both.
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
    // The same with the cause of a refusal and the characters preparation changes.
    static PDFPasswordPreparation prepare(const QString& password);
    // Whether the file opens only with a password (false for a file that does not open).
    static bool needsPassword(const QString& path);

private:
    FileExportService m_exporter;
};
