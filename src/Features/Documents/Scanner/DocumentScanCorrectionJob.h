#pragma once

#include "Core/Services/CancellationToken.h"
#include "Features/Documents/Scanner/DocumentFilterMode.h"
#include "Features/Documents/Scanner/DocumentScanBatchEngine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class HistoryContext;

// One straightening run, living on the GUI thread beside (not inside) its screen, so that a run
// goes on, records its outputs and deletes itself after the screen has closed. Every file's whole
// step runs in its lane's thread; progress reaches the GUI thread coalesced, at most about ten
// times a second, as signals.
class DocumentScanCorrectionJob : public QObject {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("scan-correct");

    struct Settings {
        QStringList inputs;
        DocumentFilterMode filter = DocumentFilterMode::enhanced;
        int laneCount = 2;
        std::optional<QString> outputDirectory;
    };

    // Starts at once. `history` (may be null) receives the outputs, one record each, all with
    // one creation time, saved once; the files stay where they are when a record is deleted.
    DocumentScanCorrectionJob(Settings settings, HistoryContext* history);
    ~DocumentScanCorrectionJob() override;

    // Files not started end cancelled; a file being corrected stops at its next check.
    void cancel();

signals:
    void itemProgress(const QString& input, double fraction);
    // After the history has been written. The job deletes itself afterwards.
    void finished(const QList<DocumentScanBatchEngine::ItemResult>& results);

private:
    struct ProgressBuffer;
    void flushProgress();
    void complete(const QList<DocumentScanBatchEngine::ItemResult>& results);

    HistoryContext* m_history;
    CancellationToken m_cancel;
    std::shared_ptr<ProgressBuffer> m_progress;
};
