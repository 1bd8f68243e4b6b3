/*
 * Takes one picture from a pick or a drop into the screen's status, and from there through an
 * export run. The derived class's load() calls loadStarted when its import begins and loadLanded
 * when it ends, while exportPicture sets and clears its own flag. Picks are ignored during an
 * export and exports during a load, so a pick can't remove the working copy a render is reading.
 */
#include "Features/Enhancement/SinglePictureEdit.h"

#include "Core/Models/StateField.h"

#include <QFile>

// The parameters are moved from, so m_import reads its root from m_environment, not from
// `environment`. This relies on m_environment being declared before m_import.
SinglePictureEditBase::SinglePictureEditBase(QObject* owner, SinglePictureStatus& status, std::function<void()> changed,
                                             std::shared_ptr<PhotoPicker> picker, ToolEnvironment environment,
                                             Setup setup)
    : m_owner(owner), m_status(status), m_changed(std::move(changed)), m_picker(std::move(picker)),
      m_environment(std::move(environment)), m_setup(std::move(setup)), m_import(m_environment.workingRoot)
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
}

void SinglePictureEditBase::pickOne(PhotoPicker* picker, QObject* receiver,
                                    std::function<void(const PhotoPickerItemPtr&)> load)
{
    PhotoPicker::pickFor(
        picker, receiver, 1,
        {[load = std::move(load)](const QList<PhotoPickerItemPtr>& items) { load(items.first()); }, {}});
}

void SinglePictureEditBase::dropOne(const QStringList& paths, std::function<void(const PhotoPickerItemPtr&)> load,
                                    std::function<void(const QString&)> refused)
{
    PhotoPicker::dropFor(paths, 1,
                         {[load = std::move(load)](const QList<PhotoPickerItemPtr>& items) { load(items.first()); },
                          std::move(refused)});
}

void SinglePictureEditBase::pickPhoto()
{
    // load() checks the flag again, as an export can start while the picker is still open.
    if (!m_status.isExporting)
        pickOne(m_picker.get(), m_owner, [this](const PhotoPickerItemPtr& item) { load(item); });
}

void SinglePictureEditBase::dropFiles(const QStringList& paths)
{
    if (m_status.isExporting)
        return;
    // The refusal's own text is dropped; the user sees the media-not-available error instead.
    dropOne(
        paths, [this](const PhotoPickerItemPtr& item) { load(item); },
        [this](const QString&) {
            m_status.error = ProcessingError::mediaNotAvailable();
            m_changed();
        });
}

void SinglePictureEditBase::dismissError()
{
    if (StateField::assign(m_status.error, std::nullopt))
        m_changed();
}

// Raising the generation makes the callback of an overtaken openHandedIn return before it touches
// isLoading, so the flag stays up for this pick. Neither this method nor loadLanded calls
// m_changed; load() does so afterwards.
void SinglePictureEditBase::loadStarted()
{
    ++m_loadGeneration;
    m_status.error.reset();
    m_status.isLoading = true;
}

bool SinglePictureEditBase::loadLanded(const WorkingCopyImport::Outcome& outcome)
{
    m_status.isLoading = false;
    // A refused pick returns before anything is replaced, so the earlier picture and its result
    // stay usable.
    if (outcome.error) {
        m_status.error = outcome.error;
        return false;
    }
    // Must come before inputPath is overwritten, which is where the old copy's path is kept. The
    // result paths are cleared below because they belong to the previous picture.
    releaseWorkingCopy(m_status.inputPath);
    m_status.inputPath = outcome.copy;
    m_status.inputName = outcome.name;
    m_status.resultPath.clear();
    m_status.resultInputPath.clear();
    return true;
}

// Compares the file's direct parent folder: with a folder /w/a, the file /w/a/x.png is removed,
// while /w/a/b/x.png and /p/x.png stay.
void SinglePictureEditBase::releaseWorkingCopy(const QString& path)
{
    // Only copies of this screen's own folder go; a file handed in is the caller's.
    if (path.isEmpty() || m_import.folderPath().isEmpty() || QFileInfo(path).absolutePath() != m_import.folderPath())
        return;
    QFile::remove(path);
}

ToolRun::Options SinglePictureEditBase::exportOptions(const QString& toolID, const WorkingCopyImport& import)
{
    ToolRun::Options options;
    options.toolID = toolID;
    options.hold = import.folder();
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    return options;
}

void SinglePictureEditBase::exportPicture(std::function<QString(const FileExportService&, const QString&)> render)
{
    if (m_status.inputPath.isEmpty() || m_status.isExporting || m_status.isLoading)
        return;
    m_status.isExporting = true;
    m_changed();
    // Copied by value, so the render on the worker doesn't read m_status, which belongs to the GUI
    // thread.
    const QString input = m_status.inputPath;
    const QString inputName = m_status.inputName;
    ToolRun::start(
        m_owner, m_environment, exportOptions(m_setup.toolID, m_import),
        [input, render = std::move(render)](const ToolRun::Context& context) {
            const QString output = render(context.exporter(), input);
            context.addOutput(output);
            return output;
        },
        [this, input, inputName](const ToolRun::Outcome<QString>& outcome) {
            m_status.isExporting = false;
            if (outcome.error) {
                m_status.error = outcome.error;
                // The export read a working copy named after a word and a UUID, so the error is
                // given the name the user knows.
                if (m_setup.namesErrorsAfterInput && ProcessingError::namesFile(outcome.error->errorCase()))
                    m_status.error->setShownFileName(inputName);
            } else if (outcome.result && !outcome.result->isEmpty()) {
                // Set together, so before and after show a matching pair. An empty path without an
                // error leaves the previous result in place.
                m_status.resultPath = *outcome.result;
                m_status.resultInputPath = input;
            }
            m_changed();
        });
}
