#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/WorkingCopyImport.h"

#include <QObject>
#include <QString>

#include <optional>
#include <utility>

// What every screen that works on one picked PDF shows about its pick and its run.
struct SinglePDFSelection {
    std::optional<QString> inputURL; // the working copy, never the user's file
    QString inputName;               // the picked file's own name, shown for the copy
    std::optional<ProcessingError> error;
    bool isImporting = false;
    bool isProcessing = false;
};

// The part the one-PDF-in, one-PDF-out screens share (compression, passwords, the page
// organiser, signatures and watermarks): the pick copied into a private working folder off the
// GUI thread, where the newest pick wins and a copy that neither is the selection nor is being
// read by a run goes; and the run, which holds that folder, records its output under the
// tool's id even when the screen is gone, and tells its errors with the picked file's name.
// A screen keeps its own options, transform and texts. Lives on the GUI thread.
class SinglePDFToolModel : public ToolStateModel {
    Q_OBJECT
public:
    QString workingFolderPath() const { return m_import.folderPath(); }
    const SinglePDFSelection& selection() const { return m_selection; }
    // Copies the picked file off the GUI thread; the copy becomes the selection.
    virtual void importPDF(const QString& path) = 0;
    // The file dialog was closed without a file: a shown error goes.
    void importCancelled() { dismissError(); }
    void dismissError();
    // "Select PDF" before the first pick, "Replace PDF" after it.
    QString importTitleKey() const;

protected:
    // `selection` is the part of the screen's state this class keeps up to date.
    SinglePDFToolModel(const ToolEnvironment& environment, QString toolID, SinglePDFSelection& selection,
                       QObject* parent);
    ~SinglePDFToolModel() override;

    const ToolEnvironment& environment() const { return m_environment; }
    // The working folder, made now if there is none yet; null when it cannot be made.
    std::shared_ptr<WorkingCopyFolder> workingFolder();

    // Copies `path` in as "<word>-<UUID>.pdf"; `inspect(copy, outcome)` reads on the worker what
    // the screen needs (an error it sets refuses the pick). For the newest pick, the copy becomes
    // the selection, `adopt(outcome)` applies the rest, and the change is announced.
    template <typename Outcome, typename Inspect, typename Adopt>
    void startImport(const QString& path, const QString& word, Inspect inspect, Adopt adopt)
    {
        const bool started = !path.isEmpty()
                             && m_import.start<Outcome>(this, path, word, QStringLiteral("pdf"), std::move(inspect),
                                                        [this, adopt = std::move(adopt)](const Outcome& outcome) {
                                                            if (adoptPick(outcome))
                                                                adopt(outcome);
                                                            changed();
                                                        });
        importStarted(path, started);
    }

    // The page count of a picked copy, read on the worker. A locked or empty file refuses the
    // pick (the error goes to `outcome`); a damaged one is let through with no pages counted, and
    // a run says why.
    static qint64 pageCountLettingDamageThrough(const QString& copy, WorkingCopyImport::Outcome& outcome);

    // Whether a run may start: there is a selection and no run goes.
    bool canRun() const { return m_selection.inputURL && !m_selection.isProcessing; }

    // Runs `work(context, input) -> Result` on the selection off the GUI thread (call canRun()
    // first). When it ends, an error becomes the shown one, then `finish(input, outcome)` applies
    // the rest on the GUI thread, the copy is let go and the change announced.
    template <typename Work, typename Finish>
    void startRun(ToolRun::Options options, Work work, Finish finish)
    {
        const QString input = *m_selection.inputURL;
        m_selection.isProcessing = true;
        m_runningInput = input;
        options.toolID = m_toolID;
        options.hold = m_import.folder();
        ToolRun::start(
            this, m_environment, std::move(options),
            [input, work = std::move(work)](const ToolRun::Context& context) { return work(context, input); },
            [this, input, finish = std::move(finish)](const auto& outcome) {
                runEnded(outcome.error);
                finish(input, outcome);
                releaseCopy(input);
                changed();
            });
        changed();
    }

private:
    // The copy of a successful pick becomes the selection; false (the error shown) otherwise.
    bool adoptPick(const WorkingCopyImport::Outcome& outcome);
    void importStarted(const QString& path, bool started);
    void runEnded(const std::optional<ProcessingError>& error);
    // Removes a working copy that is neither the selection nor being read by a run.
    void releaseCopy(const QString& copy);

    ToolEnvironment m_environment;
    QString m_toolID;
    SinglePDFSelection& m_selection;
    WorkingCopyImport m_import;
    std::optional<QString> m_runningInput;
};
