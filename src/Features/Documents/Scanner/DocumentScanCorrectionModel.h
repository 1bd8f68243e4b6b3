#pragma once

#include "Features/Documents/Scanner/DocumentFilterMode.h"
#include "Features/Documents/Scanner/DocumentScanBatchEngine.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class HistoryContext;
class DocumentScanCorrectionJob;

// The batch straightening screen without its widgets: the queue of photos (read where they are,
// never copied), filter, lanes and output folder, the run with its per-row progress and cancel,
// the rows' outcomes and the summary. Lives on the GUI thread; every change ends with
// stateChanged(). The run itself is a DocumentScanCorrectionJob that outlives the model.
class DocumentScanCorrectionModel : public QObject {
    Q_OBJECT
public:
    struct QueuedImage {
        QUuid id;
        QString path;
        qint64 size = 0;
        double progress = 0;
        QString status; // already localised
        std::optional<QString> resultText; // the output's file name, set on success
        friend bool operator==(const QueuedImage&, const QueuedImage&) = default;
    };

    struct State {
        QList<QueuedImage> queue;
        DocumentFilterMode filterMode = DocumentFilterMode::enhanced;
        int laneCount = 2;
        std::optional<QString> outputDirectory;
        bool isRunning = false;
        bool isDropTargeted = false;
        std::optional<QString> summaryText;
        std::optional<QString> firstOutputPath;
        std::optional<QString> errorMessage;
    };

    // `history` (may be null) receives the outputs of every run.
    explicit DocumentScanCorrectionModel(HistoryContext* history, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // Files chosen or dropped: the photos that may be queued are appended (see
    // DocumentScanBatchEngine::filteredURLs); the rest are skipped silently. Also while running:
    // such rows wait for the next run.
    void enqueue(const QStringList& paths);
    void setFilterMode(DocumentFilterMode mode);
    void setLaneCount(int count); // 1 to 4
    // None: beside each input.
    void setOutputDirectory(const std::optional<QString>& folder);
    void setDropTargeted(bool targeted);
    // A file dialog could not give files.
    void showImportError(const QString& message);

    // Runs every row (finished ones again); ignored while running or with an empty queue.
    void startRun();
    // Stops the run; it ends when every lane has returned.
    void cancelRun();
    // Writes a run's results into the rows and the summary and ends the run.
    void finalize(const QList<DocumentScanBatchEngine::ItemResult>& results);
    // A progress report of run `batch`; dropped unless that run is still going.
    void applyProgress(quint64 batch, const QString& path, double fraction);

    bool isActionDisabled() const { return m_state.queue.isEmpty() || m_state.isRunning; }
    QString actionTitle() const;
    QString outputDirectoryText() const;

signals:
    void stateChanged();

private:
    void changed() { emit stateChanged(); }

    HistoryContext* m_history;
    State m_state;
    quint64 m_batch = 0;
    QPointer<DocumentScanCorrectionJob> m_job;
};
