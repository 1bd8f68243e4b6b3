/*
 * Keeps the pick and run state of a one-PDF screen and decides when a working copy may be deleted.
 * The import and run templates in the header call the steps here: importStarted() and adoptPick()
 * around a copy, runEnded() and releaseCopy() after a run. All of them write to the selection,
 * which belongs to the screen and is held by reference, so it must outlive this model.
 */
#include "Features/Documents/SinglePDFToolModel.h"

#include "Features/Documents/PDFService.h"
#include "Core/Models/StateField.h"

#include <QFile>

SinglePDFToolModel::SinglePDFToolModel(const ToolEnvironment& environment, QString toolID,
                                       SinglePDFSelection& selection, QObject* parent)
    : ToolStateModel(parent), m_environment(environment), m_toolID(std::move(toolID)), m_selection(selection),
      m_import(m_environment.workingRoot)
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
}

SinglePDFToolModel::~SinglePDFToolModel()
{
    // A run under way keeps the working folder; it goes with the last job that holds it.
}

std::shared_ptr<WorkingCopyFolder> SinglePDFToolModel::workingFolder()
{
    return m_import.ensureFolder() ? m_import.folder() : nullptr;
}

qint64 SinglePDFToolModel::pageCountLettingDamageThrough(const QString& copy, WorkingCopyImport::Outcome& outcome)
{
    try {
        return PDFService::checkedPageCount(copy);
    } catch (const ProcessingError& error) {
        if (error.errorCase() != ProcessingError::Case::InvalidPDF)
            outcome.error = error;
    }
    return 0;
}

void SinglePDFToolModel::dismissError()
{
    if (StateField::reset(m_selection.error))
        changed();
}

QString SinglePDFToolModel::importTitleKey() const
{
    return m_selection.inputURL ? QStringLiteral("pdf-compression.replace-pdf")
                                : QStringLiteral("pdf-compression.select-pdf");
}

void SinglePDFToolModel::importStarted(const QString& path, bool started)
{
    if (!started) {
        m_selection.error = ProcessingError::unreadableFile(path);
        changed();
        return;
    }
    m_selection.isImporting = true;
    changed();
}

bool SinglePDFToolModel::adoptPick(const WorkingCopyImport::Outcome& outcome)
{
    m_selection.isImporting = false;
    if (outcome.error) {
        m_selection.error = outcome.error;
        return false;
    }
    // Remembered before the overwrite: releaseCopy() spares whatever is selected, so the old copy
    // can go only once the new one has taken its place.
    const std::optional<QString> previous = m_selection.inputURL;
    m_selection.inputURL = outcome.copy;
    m_selection.inputName = outcome.name;
    if (previous)
        releaseCopy(*previous);
    return true;
}

void SinglePDFToolModel::runEnded(const std::optional<ProcessingError>& error)
{
    // The running input must be forgotten here, before startRun() releases the copy, or
    // releaseCopy() would still spare it.
    m_selection.isProcessing = false;
    m_runningInput.reset();
    if (error) {
        m_selection.error = error;
        WorkingCopyImport::nameAfterPick(m_selection.error, m_selection.inputURL, m_selection.inputName);
    }
}

// Called both when a pick is replaced and when a run ends, so the last user deletes the file. If B
// is picked while a run reads A, the first call keeps A because it is the running input; the call
// after the run removes it.
void SinglePDFToolModel::releaseCopy(const QString& copy)
{
    if (m_selection.inputURL == copy || m_runningInput == copy)
        return;
    QFile::remove(copy);
}
