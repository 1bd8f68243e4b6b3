/*
 * Builds the errors that services throw and turns them into localised text when it is asked for.
 * An error carries its case plus optional details: a path, a refused pixel size, a reason.
 * errorDescription() tries these from the most specific to the plainest, and what() hands out the
 * same text as UTF-8. MediaImportFeedback borrows one of these messages when an import yields
 * nothing.
 */
#include "Core/Services/ProcessingError.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Services/ImageFileRenderer.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <QList>

// A path passed with any other case is dropped, so a non-empty m_filePath means the message may
// name the file. InvalidPDF keeps its path although equality ignores it.
ProcessingError::ProcessingError(Case c, const QString& filePath)
    : m_case(c), m_filePath(namesFile(c) || c == Case::InvalidPDF ? filePath : QString())
{
}

// A new case needs a row here and an entry in allCases(); neither list is derived from the enum.
constexpr EnumText<ProcessingError::Case> caseMessageKeys[] = {
    {ProcessingError::Case::UnreadableFile, u"error.unreadable-file"},
    {ProcessingError::Case::NoInput, u"error.no-input"},
    {ProcessingError::Case::MediaNotAvailable, u"error.media-not-available"},
    {ProcessingError::Case::InvalidPDF, u"error.invalid-pdf"},
    {ProcessingError::Case::InvalidPageRange, u"error.invalid-page-range"},
    {ProcessingError::Case::InvalidImageDimensions, u"error.invalid-image-dimensions"},
    {ProcessingError::Case::InvalidVideoRange, u"error.invalid-video-range"},
    {ProcessingError::Case::InvalidQRCodeContent, u"error.invalid-qr-code-content"},
    {ProcessingError::Case::ForegroundExtractionFailed, u"error.foreground-extraction-failed"},
    {ProcessingError::Case::UnableToWrite, u"error.unable-to-write"},
    {ProcessingError::Case::LockedPDF, u"error.locked-pdf"},
    {ProcessingError::Case::EmptyPDF, u"error.empty-pdf"},
};

QString ProcessingError::messageKey(Case c)
{
    return EnumTexts::text(caseMessageKeys, c);
}

ProcessingError ProcessingError::imageTooLarge(const QString& filePath, const QSize& pixelSize)
{
    ProcessingError error(Case::UnreadableFile, filePath);
    // The size takes no part in equality, so this error equals a plain unreadableFile() for the
    // same path.
    error.m_refusedPixelSize = pixelSize;
    return error;
}

ProcessingError ProcessingError::unableToWriteTo(const QString& place, int errorNumber)
{
    const QString shown = QDir::toNativeSeparators(place);
    if (errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG)
        return unableToWrite().withReason(AppLocalization::format(QStringLiteral("error.disk-full.format"), {shown}));
    // Error number 0 means no system cause is known, and the description is then left empty.
    return unableToWrite().withReason(AppLocalization::format(
        QStringLiteral("error.unable-to-write-in.format"),
        {shown, errorNumber != 0 ? QString::fromLocal8Bit(std::strerror(errorNumber)) : QString()}));
}

QString ProcessingError::errorDescription() const
{
    if (!m_reason.isEmpty())
        return m_reason;
    // A default QSize is -1 x -1 and so invalid, which is how errors without a refused size pass
    // this test.
    if (m_refusedPixelSize.isValid()) {
        const QString name = m_shownFileName.isEmpty() ? QFileInfo(m_filePath).fileName() : m_shownFileName;
        // The limit is given in whole millions of pixels, with any remainder cut off.
        return AppLocalization::format(L10N_KEY("error.image-too-large.format"),
                                       {name, m_refusedPixelSize.width(), m_refusedPixelSize.height(),
                                        qlonglong(SharedImageProcessingContext::maxDecodedPixels / 1'000'000)});
    }
    const QString name = m_shownFileName.isEmpty() ? QFileInfo(m_filePath).fileName() : m_shownFileName;
    if (m_case == Case::LockedPDF || m_case == Case::EmptyPDF)
        return AppLocalization::format(messageKey(m_case), {name});
    // Without a path there is no name to insert, so the case's plain text below is used.
    if (m_case == Case::InvalidPDF && !m_filePath.isEmpty())
        return AppLocalization::format(L10N_KEY("error.invalid-pdf.format"), {name});
    return AppLocalization::string(messageKey(m_case));
}

const char* ProcessingError::what() const noexcept
{
    // The bytes are kept in a member because the returned pointer must outlive this call; it holds
    // until the next what() or the error's destruction.
    m_what = errorDescription().toUtf8();
    return m_what.constData();
}

const QList<ProcessingError::Case>& ProcessingError::allCases()
{
    static const QList<Case> cases{Case::UnreadableFile,
                                   Case::NoInput,
                                   Case::MediaNotAvailable,
                                   Case::InvalidPDF,
                                   Case::InvalidPageRange,
                                   Case::InvalidImageDimensions,
                                   Case::InvalidVideoRange,
                                   Case::InvalidQRCodeContent,
                                   Case::ForegroundExtractionFailed,
                                   Case::UnableToWrite,
                                   Case::LockedPDF,
                                   Case::EmptyPDF};
    return cases;
}

std::optional<QString> MediaImportFeedback::message() const
{
    if (requestedCount <= 0)
        return std::nullopt;
    const int missing = requestedCount - importedCount;
    // Importing more than was requested also counts as nothing missing.
    if (missing <= 0)
        return std::nullopt;
    // With 5 requested and 3 imported the message gets 3 and 2, and the imported count, not the
    // missing one, goes to formatCount. With 0 imported the general error text below is used.
    if (importedCount != 0)
        return AppLocalization::formatCount(importedCount, L10N_KEY("media-import.partial.one.format"),
                                            L10N_KEY("media-import.partial.format"), {importedCount, missing});
    return ProcessingError::mediaNotAvailable().errorDescription();
}
