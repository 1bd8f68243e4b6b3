#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/BatchQueueRun.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Documents/Scanner/DocumentFilterMode.h"
#include "Features/Documents/Scanner/DocumentScanBatchEngine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The batch straightening screen without its widgets: the queue of photos (read where they are,
// never copied), filter, lanes and output folder, the run with its per-row progress and cancel,
// the rows' outcomes and the summary. Lives on the GUI thread; every change ends with
// stateChanged(). The run goes on, and records its outputs, after the screen has closed.
class DocumentScanCorrectionModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("scan-correct");

    struct QueuedImage {
        QUuid id;
        QString path;
        qint64 size = 0;
        double progress = 0;
        QString status;                    // already localised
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

    // The outputs go beside their photos or into the chosen folder, never the output folder:
    // only the environment's history counts, and receives the outputs of every run.
    using Environment = ToolEnvironment;

    explicit DocumentScanCorrectionModel(Environment environment, QObject* parent = nullptr);

    // The step of one photo in a run over `inputs`: straightened with `filter` into the output
    // planned for it (DocumentScanBatchEngine::plannedOutputs).
    static BatchLaneRunner::Process correctionStep(const QStringList& inputs, DocumentFilterMode filter,
                                                   const std::optional<QString>& outputDirectory);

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

private:
    // Stores a setting and tells the screen, unless a run is going or it is already that value.
    template <typename T>
    void setSetting(T& field, const T& value)
    {
        if (m_state.isRunning || field == value)
            return;
        field = value;
        changed();
    }
    // The paths of the queue's rows, in order.
    QStringList queuedPaths() const;

    Environment m_environment;
    State m_state;
    BatchQueueRun m_run;
};
