#pragma once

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
    };

    static ProcessingError unreadableFile(const QString& filePath) { return ProcessingError(Case::UnreadableFile, filePath); }
    static ProcessingError noInput() { return ProcessingError(Case::NoInput); }
    static ProcessingError mediaNotAvailable() { return ProcessingError(Case::MediaNotAvailable); }
    static ProcessingError invalidPDF() { return ProcessingError(Case::InvalidPDF); }
    static ProcessingError invalidPageRange() { return ProcessingError(Case::InvalidPageRange); }
    static ProcessingError invalidImageDimensions() { return ProcessingError(Case::InvalidImageDimensions); }
    static ProcessingError invalidVideoRange() { return ProcessingError(Case::InvalidVideoRange); }
    static ProcessingError invalidQRCodeContent() { return ProcessingError(Case::InvalidQRCodeContent); }
    static ProcessingError foregroundExtractionFailed() { return ProcessingError(Case::ForegroundExtractionFailed); }
    static ProcessingError unableToWrite() { return ProcessingError(Case::UnableToWrite); }

    explicit ProcessingError(Case c, const QString& filePath = {});

    Case errorCase() const { return m_case; }
    // The file of `UnreadableFile`; empty for the other cases.
    const QString& filePath() const { return m_filePath; }

    // The same error told with a message of its own that names the real cause and the file
    // ("clip.mp4 has no sound"); the case stays what callers compare.
    ProcessingError because(const QString& message) const
    {
        ProcessingError told = *this;
        told.m_reason = message;
        return told;
    }
    const QString& reason() const { return m_reason; }

    // "error." followed by the case in kebab case, e.g. "error.invalid-qr-code-content".
    static QString messageKey(Case c);
    // The localised message, in the language chosen in the program (the reason when given).
    QString errorDescription() const;
    const char* what() const noexcept override;

    static const QList<Case>& allCases();

    friend bool operator==(const ProcessingError& a, const ProcessingError& b)
    {
        return a.m_case == b.m_case && (a.m_case != Case::UnreadableFile || a.m_filePath == b.m_filePath);
    }

private:
    Case m_case;
    QString m_filePath;
    QString m_reason;
    mutable QByteArray m_what;
};

// How many picked items loaded, and the message when some did not.
struct MediaImportFeedback {
    int requestedCount = 0;
    int importedCount = 0;

    std::optional<QString> message() const;
    friend bool operator==(const MediaImportFeedback&, const MediaImportFeedback&) = default;
};
