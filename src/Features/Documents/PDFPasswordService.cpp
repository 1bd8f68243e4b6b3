#include "Features/Documents/PDFPasswordService.h"

#include "Core/Services/PDFPageTree.h"
#include "Features/Documents/PDFOutputFile.h"
#include "Features/Documents/PDFService.h"

#include <QFile>
#include <QTextBoundaryFinder>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <unicode/usprep.h>

#include <memory>
#include <string>
#include <vector>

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
        // Written flat, with true counts, whatever the input's tree was.
        if (PDFPageTree::flatten(*pdf) == 0)
            throw ProcessingError::emptyPDF(path);
    } catch (const ProcessingError&) {
        throw;
    } catch (const QPDFExc& error) {
        if (error.getErrorCode() == qpdf_e_password)
            throw PDFPasswordRefused();
        throw ProcessingError::invalidPDF(path);
    } catch (const std::exception&) {
        throw ProcessingError::invalidPDF(path);
    }
    return pdf;
}

QString writePasswordCopy(const FileExportService& exporter, QPDF& pdf, PasswordWriteMode mode,
                          const std::string& password, const QString& baseName)
{
    return PDFService(exporter).writeNewFile(baseName, [&](const QString& temporary) {
        try {
            // Streams keep their stored filters; only the encryption changes.
            PDFOutputFile::writeDocument(pdf, temporary, [&](QPDFWriter& writer) {
                if (mode == PasswordWriteMode::Protect)
                    writer.setR6EncryptionParameters(password.c_str(), password.c_str(), true, true, true, true, true,
                                                     true, qpdf_r3p_full, true);
                else
                    writer.setPreserveEncryption(false);
            });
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

// RFC 4013 on `text`; none (with ICU's reason in `status`) when the profile refuses it.
std::optional<QString> saslPrepare(const QString& text, UErrorCode& status)
{
    UStringPrepProfile* profile = usprep_openByType(USPREP_RFC4013_SASLPREP, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // SASLprep never makes a text more than a few times longer.
    std::u16string prepared(size_t(4 * text.size() + 16), u'\0');
    UParseError where;
    const int32_t length = usprep_prepare(profile, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                          reinterpret_cast<UChar*>(prepared.data()), int32_t(prepared.size()),
                                          USPREP_ALLOW_UNASSIGNED, &where, &status);
    usprep_close(profile);
    if (U_FAILURE(status))
        return std::nullopt;
    return QString::fromUtf16(prepared.data(), length);
}

} // namespace

PDFPasswordService::PDFPasswordService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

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

std::optional<std::string> PDFPasswordService::preparedPassword(const QString& password)
{
    return prepare(password).prepared;
}

PDFPasswordPreparation PDFPasswordService::prepare(const QString& password)
{
    PDFPasswordPreparation preparation;
    const QString trimmed = trimmedPassword(password);
    UErrorCode status = U_ZERO_ERROR;
    const std::optional<QString> prepared = saslPrepare(trimmed, status);
    if (!prepared) {
        preparation.refusal = status == U_STRINGPREP_CHECK_BIDI_ERROR ? PDFPasswordPreparation::Refusal::MixedDirection
                                                                      : PDFPasswordPreparation::Refusal::Prohibited;
        return preparation;
    }
    preparation.prepared = prepared->toStdString();
    if (*prepared == trimmed)
        return preparation;
    // Which characters change: each user-perceived character prepared alone.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const QString typed = trimmed.mid(start, finder.position() - start);
        start = finder.position();
        UErrorCode alone = U_ZERO_ERROR;
        const QString becomes = saslPrepare(typed, alone).value_or(typed);
        const PDFPasswordPreparation::Change change{typed, becomes};
        if (becomes != typed && !preparation.changes.contains(change))
            preparation.changes.append(change);
    }
    // A change only whole text shows (none known today) is shown whole.
    if (preparation.changes.isEmpty())
        preparation.changes.append({trimmed, *prepared});
    return preparation;
}

QString PDFPasswordService::protect(const QString& path, const QString& password) const
{
    const PDFPasswordPreparation preparation = prepare(password);
    const std::optional<std::string>& prepared = preparation.prepared;
    if (!prepared || prepared->empty() || !preparation.changes.isEmpty())
        throw ProcessingError::invalidPDF();
    // The poppler of the usual desktop viewers refuses longer AES-256 passwords, so such a file
    // would not open there with the password that made it.
    if (prepared->size() > kMaxProtectPasswordBytes)
        throw ProcessingError::invalidPDF();
    std::unique_ptr<QPDF> pdf;
    try {
        pdf = openWithPassword(path, {});
    } catch (const PDFPasswordRefused&) {
        // A file that asks for a password first is unlocked before it gets another.
        throw ProcessingError::lockedPDF(path);
    }
    return writePasswordCopy(m_exporter, *pdf, PasswordWriteMode::Protect, *prepared, QStringLiteral("protected-pdf"));
}

QString PDFPasswordService::unlock(const QString& path, const QString& password) const
{
    const std::string trimmed = trimmedPassword(password).toStdString();
    if (trimmed.empty())
        throw ProcessingError::invalidPDF();
    // AES-256 files take the prepared form; older schemes compare the bytes as typed. A file
    // restricted only by an owner password opens without one and is copied plainly.
    std::vector<std::string> attempts{preparedPassword(password).value_or(trimmed)};
    if (attempts.front() != trimmed)
        attempts.push_back(trimmed);
    attempts.emplace_back();
    for (const std::string& attempt : attempts) {
        try {
            std::unique_ptr<QPDF> pdf = openWithPassword(path, attempt);
            return writePasswordCopy(m_exporter, *pdf, PasswordWriteMode::Unlock, attempt,
                                     QStringLiteral("unlocked-pdf"));
        } catch (const PDFPasswordRefused&) {
        }
    }
    throw PDFPasswordRefused();
}
