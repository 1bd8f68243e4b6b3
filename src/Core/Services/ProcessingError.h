#pragma once

#include <QSize>
#include <QString>

#include <exception>
#include <optional>

// The one error type that tool services throw and tool screens show.
class ProcessingError : public std::exception {
public:
    enum class Case {
        UnreadableFile,
        NoInput,
        MediaNotAvailable,
        InvalidPDF,
        InvalidPageRange,
        InvalidImageDimensions,
        InvalidVideoRange,
        InvalidQRCodeContent,
        ForegroundExtractionFailed,
        UnableToWrite,
        LockedPDF, // the PDF asks for its open password
        EmptyPDF,  // the PDF has no pages
    };

    static ProcessingError unreadableFile(const QString& filePath)
    {
        return ProcessingError(Case::UnreadableFile, filePath);
    }
    // A picture with more pixels than the program opens: an unreadable file whose message names
    // the file and says how large it is and how large a picture may be.
    static ProcessingError imageTooLarge(const QString& filePath, const QSize& pixelSize);
    static ProcessingError noInput() { return ProcessingError(Case::NoInput); }
    static ProcessingError mediaNotAvailable() { return ProcessingError(Case::MediaNotAvailable); }
    // With the file when it is one the user picked that does not open (cut short, damaged, no
    // PDF): the message then names it.
    static ProcessingError invalidPDF(const QString& filePath = {})
    {
        return ProcessingError(Case::InvalidPDF, filePath);
    }
    static ProcessingError invalidPageRange() { return ProcessingError(Case::InvalidPageRange); }
    static ProcessingError invalidImageDimensions() { return ProcessingError(Case::InvalidImageDimensions); }
    static ProcessingError invalidVideoRange() { return ProcessingError(Case::InvalidVideoRange); }
    static ProcessingError invalidQRCodeContent() { return ProcessingError(Case::InvalidQRCodeContent); }
    static ProcessingError foregroundExtractionFailed() { return ProcessingError(Case::ForegroundExtractionFailed); }
    static ProcessingError unableToWrite() { return ProcessingError(Case::UnableToWrite); }
    // A write into `place` (the output folder, or a file in it) that failed with the system's
    // `errorNumber`: a full disk (or quota, or file size limit) says the disk is full and names
    // the place; anything else names it with the system's description.
    static ProcessingError unableToWriteTo(const QString& place, int errorNumber);
    static ProcessingError lockedPDF(const QString& filePath) { return ProcessingError(Case::LockedPDF, filePath); }
    static ProcessingError emptyPDF(const QString& filePath) { return ProcessingError(Case::EmptyPDF, filePath); }

    explicit ProcessingError(Case c, const QString& filePath = {});

    Case errorCase() const { return m_case; }
    // Whether the case names its file (and errors of it are equal only for the same file).
    static bool namesFile(Case c) { return c == Case::UnreadableFile || c == Case::LockedPDF || c == Case::EmptyPDF; }
    // The file of `UnreadableFile`, `LockedPDF` and `EmptyPDF`, and of an `InvalidPDF` that was
    // given one; empty for the other cases.
    const QString& filePath() const { return m_filePath; }
    // The same error about `filePath` (a working copy's refusal told about the picked file).
    ProcessingError aboutFile(const QString& filePath) const
    {
        ProcessingError error = *this;
        if (namesFile(m_case) || (m_case == Case::InvalidPDF && !m_filePath.isEmpty()))
            error.m_filePath = filePath;
        return error;
    }

    // The same error with a message that names its real cause (and usually the file), shown
    // instead of the case's own text. The reason is not part of equality.
    ProcessingError withReason(const QString& reason) const
    {
        ProcessingError error = *this;
        error.m_reason = reason;
        return error;
    }
    const QString& reason() const { return m_reason; }

    // The pixel size of a picture refused as too large; invalid for any other error.
    const QSize& refusedPixelSize() const { return m_refusedPixelSize; }
    // The name the message gives the file: the file's own name unless a screen that works on a
    // copy sets the name the user picked.
    void setShownFileName(const QString& name) { m_shownFileName = name; }

    // "error." followed by the case in kebab case, e.g. "error.invalid-qr-code-content".
    static QString messageKey(Case c);
    // The reason when there is one, else the case's localised message, in the language chosen
    // in the program; a locked or empty PDF is named by its file name.
    QString errorDescription() const;
    const char* what() const noexcept override;

    static const QList<Case>& allCases();

    friend bool operator==(const ProcessingError& a, const ProcessingError& b)
    {
        return a.m_case == b.m_case && (!namesFile(a.m_case) || a.m_filePath == b.m_filePath);
    }

private:
    Case m_case;
    QString m_filePath;
    QString m_reason;
    QSize m_refusedPixelSize;
    QString m_shownFileName;
    mutable QByteArray m_what;
};

// How many picked items loaded, and the message when some did not.
struct MediaImportFeedback {
    int requestedCount = 0;
    int importedCount = 0;

    std::optional<QString> message() const;
    friend bool operator==(const MediaImportFeedback&, const MediaImportFeedback&) = default;
};
