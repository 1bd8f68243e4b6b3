#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Conversion/BatchRenameService.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// The batch-rename screen without its widgets: the picked files in their order, the rule
// settings, the live preview and a run off the GUI thread that records every copy, also
// when the screen is gone. Lives on the GUI thread.
class BatchRenameModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("batch-rename");
    static constexpr int previewCount = 4;

    struct State {
        QStringList paths;
        BatchRenameConfiguration config;
        QString startAtText = QStringLiteral("1");
        bool isFileListExpanded = false;
        bool isProcessing = false;
        double progress = 0; // 0…1 while processing
        QStringList results;
        std::optional<ProcessingError> error;
    };

    using Environment = ToolEnvironment;

    explicit BatchRenameModel(Environment environment, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    void setPaths(const QStringList& paths);
    void sortByName(bool ascending);
    void removePath(const QString& path);
    void clearAll();
    void toggleFileList();
    void setMode(BatchRenameMode mode);
    // Any other setting; the change is applied to a copy and then taken over.
    void updateConfig(const std::function<void(BatchRenameConfiguration&)>& change);
    // Takes the text; a whole number of 1 or more becomes the start, anything else is kept
    // as typed without changing the start.
    void setStartAtText(const QString& text);
    // The new names of the first files, exactly as the run writes them; empty when invalid.
    QStringList namePreview() const;
    // For each previewed name, whether another file of the whole batch would get it too (or it
    // is no usable file name): such a batch is refused before anything is written.
    QList<bool> previewClashes() const;
    // What stops the run, for the whole batch: "2 files would both be named …", or empty.
    QString clashMessage() const;
    // Ignored while a run is going; a batch whose names clash is refused without a run.
    void rename();
    // Stops a running copy; what it wrote goes.
    void cancel();
    void dismissError() { clear(m_state.error); }

private:
    // All new names of the batch, or empty when the rule refuses it.
    QStringList allNames() const;

    Environment m_environment;
    State m_state;
    CancellationToken m_runCancel;
};
