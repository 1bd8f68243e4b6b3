#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ArchiveService.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

enum class ArchiveMode { Zip, Unzip };

namespace ArchiveModes {
QString rawValue(ArchiveMode mode); // "压缩", "解压"; kept as stored, never shown
// The mode as the segment names it: a verb ("Compress", "Extract").
QString titleKey(ArchiveMode mode);
const QList<ArchiveMode>& allCases();
} // namespace ArchiveModes

// The ZIP screen without its widgets: picked files copied into a private working folder,
// the mode and archive name, a run off the GUI thread that outlives the screen and records
// its result, and the texts the screen shows. Lives on the GUI thread.
class ArchiveModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("zip-tool");

    struct State {
        ArchiveMode mode = ArchiveMode::Zip;
        QStringList inputs;     // working copies, in pick order
        QStringList inputNames; // the picked files' own names, one per input
        std::optional<QString> resultPath;
        std::optional<ProcessingError> error;
        bool isProcessing = false;
        bool isLoading = false;
        double progress = 0; // 0…1 while processing
        QString archiveName = QStringLiteral("压缩包");
        std::optional<ArchiveResultSummary> extractedSummary;
    };

    using Environment = ToolEnvironment;

    explicit ArchiveModel(Environment environment, QObject* parent = nullptr);
    ~ArchiveModel() override;

    const State& state() const { return m_state; }
    QString workingFolderPath() const;

    void setMode(ArchiveMode mode);
    void setArchiveName(const QString& name) { assign(m_state.archiveName, name); }
    void clearAll();
    void removeInput(const QString& path);
    // Copies the picked files into the working folder off the GUI thread; the newest pick
    // wins. A file without an extension, or one that cannot be read, refuses the pick.
    void importFiles(const QStringList& paths);
    // Packs or extracts the current inputs; ignored while a run or a load is going.
    void process();
    void cancel();
    void dismissError() { clear(m_state.error); }

    qint64 inputByteCount() const;
    QString pickerTitle() const;
    QString pickerSubtitle() const;
    QString actionTitle() const;
    QString actionSymbol() const;
    QString resultTitle() const;
    QString resultDescription() const;
    static QString fileIcon(const QString& path);
    static QString fileSizeText(const QString& path);

private:
    struct ImportOutcome;
    struct RunResult;
    void finishImport(const ImportOutcome& outcome);
    void resetResult();

    Environment m_environment;
    WorkingCopyImport m_import;
    State m_state;
    CancellationToken m_runCancel;
};
