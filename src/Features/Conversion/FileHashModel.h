#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/FileHashService.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class WorkingCopyFolder;

// The file-hash screen without its widgets: one picked file digested off the GUI thread with
// progress, a pasted digest compared with the result, the copied texts and the report file.
// A new pick cancels the digest still running for the previous one. Lives on the GUI thread.
class FileHashModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("file-hash");

    struct State {
        std::optional<QString> selectedFile; // as shown
        QByteArray selectedNativePath;       // as the system names it: not always valid UTF-8
        std::optional<FileHashResult> hashResult;
        bool isComputing = false;
        double progressValue = 0;
        qint64 readBytes = 0;
        qint64 totalBytes = 0;
        QString compareText;
        std::optional<ProcessingError> error;
        std::optional<HashAlgorithm> copiedAlgorithm;
        std::optional<QString> reportPath;
    };

    // `workingRoot` is where the private folder holding the report goes (the user's temporary
    // root when empty).
    explicit FileHashModel(const QString& workingRoot = {}, QObject* parent = nullptr);
    ~FileHashModel() override;

    const State& state() const { return m_state; }

    // Starts digesting `path`; a digest still running for an earlier pick is cancelled. A
    // path that lost bytes of a name in decoding is found again on disk.
    void selectFile(const QString& path);
    // The same for a path held as the system's bytes (a drop, the desktop's file dialog).
    void selectNativeFile(const QByteArray& nativePath);
    // The file dialog failed for another reason than the user cancelling.
    void pickFailed();
    // The dialog was cancelled: only a shown error goes.
    void dismissError() { clear(m_state.error); }
    void setCompareText(const QString& text) { assign(m_state.compareText, text); }
    // Pasted text replaces the compared text, trimmed; a paste without text changes nothing.
    void paste(const QString& text);
    // The digest of one row, for the clipboard; marks the row as copied for two seconds.
    QString copyDigest(HashAlgorithm algorithm);
    // All four digests as one text, for the clipboard.
    QString copyAllText() const;
    // Writes the report into the private folder and keeps its path; a write that fails shows
    // unableToWrite and leaves no report to share.
    void exportReport();

    QString fileName() const;
    QString digest(HashAlgorithm algorithm) const;
    // Whether the compared text (trimmed, any case) is this row's digest.
    bool isRowMatched(HashAlgorithm algorithm) const;
    // The verdict shown under the field, or none while the field is empty.
    std::optional<HashComparisonResult> verdict() const;
    QString pickTitle() const;
    QString percentText() const;
    // "read of total", or empty while the size is unknown.
    QString bytesText() const;
    QString reportText(const QDateTime& now) const;
    QString reportFileName() const;

    // How long a copied mark stays (milliseconds); tests shorten it.
    void setCopiedMarkDuration(int milliseconds) { m_copiedMarkMs = milliseconds; }

private:
    QString m_workingRoot;
    std::shared_ptr<WorkingCopyFolder> m_workingFolder;
    State m_state;
    quint64 m_generation = 0;
    CancellationToken m_cancel;
    int m_copiedMarkMs = 2000;
};
