#pragma once

#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What a one-picture-in, edited-picture-out screen shows about its picture and its export.
struct SinglePictureStatus {
    QString inputPath;       // the file being edited; the export reads it again
    QString inputName;       // the user's own name for it
    QString resultPath;      // the last export's file
    QString resultInputPath; // what that result was made from, for before and after
    std::optional<ProcessingError> error;
    bool isLoading = false;
    bool isExporting = false;
};

// The steps such screens share: the picture comes from a pick (its bytes copied into a private
// working folder that goes with the screen) or from a file handed in, read off the GUI thread,
// the newest load winning; the export runs as a tool run that records its file, and a history
// that refuses the record changes nothing for the user. Lives in the screen's model, on the GUI
// thread; writes into the model's status and calls `changed` after every change.
class SinglePictureEditBase {
public:
    struct Setup {
        QString toolID;
        QString copyWord; // the working copy's name: "<word>-<UUID>.<extension>"
        QString copyExtension;
        bool namesErrorsAfterInput = false; // an export error about a file names the user's picture
    };

    virtual ~SinglePictureEditBase() = default;

    QString workingFolderPath() const { return m_import.folderPath(); }

    // Picking: ignored while an export runs (it reads the working copy a load would replace).
    void pickPhoto();
    void dropFiles(const QStringList& paths);
    virtual void load(const PhotoPickerItemPtr& item) = 0;
    void dismissError();

    // One photo from the picker, or from files dropped: `load` gets it; a drop of more than
    // one reaches `refused` with the refusal's text.
    static void pickOne(PhotoPicker* picker, QObject* receiver, std::function<void(const PhotoPickerItemPtr&)> load);
    static void dropOne(const QStringList& paths, std::function<void(const PhotoPickerItemPtr&)> load,
                        std::function<void(const QString&)> refused);

    // The options of an export: it records under `toolID`, holds the working folder of `import`
    // for the run, and a history that refuses the record leaves the result shown all the same
    // (only the review count waits).
    static ToolRun::Options exportOptions(const QString& toolID, const WorkingCopyImport& import);

    // Exports the picture through `render(exporter, input)` on the worker; ignored without an
    // input, while loading and while exporting. The run holds the working folder and records
    // its file even when the screen is gone.
    void exportPicture(std::function<QString(const FileExportService&, const QString&)> render);

protected:
    SinglePictureEditBase(QObject* owner, SinglePictureStatus& status, std::function<void()> changed,
                          std::shared_ptr<PhotoPicker> picker, ToolEnvironment environment, Setup setup);

    // A pick started: a file handed in and still being read no longer lands.
    void loadStarted();
    // A pick landed: the earlier working copy goes; false when the pick was refused.
    bool loadLanded(const WorkingCopyImport::Outcome& outcome);
    void releaseWorkingCopy(const QString& path);

    QObject* m_owner;
    SinglePictureStatus& m_status;
    std::function<void()> m_changed;
    std::shared_ptr<PhotoPicker> m_picker;
    ToolEnvironment m_environment;
    Setup m_setup;
    WorkingCopyImport m_import;
    quint64 m_loadGeneration = 0; // of a file handed in, which any pick overtakes
};

// The same for a screen whose picture, read from a file, is a `Picture`: `read(path)` gives it,
// or none when the file is no readable picture (a pick of one is refused as media not
// available). `picked` takes a picked picture once the status names its working copy.
template <typename Picture>
class SinglePictureEdit : public SinglePictureEditBase {
public:
    using Read = std::function<std::optional<Picture>(const QString&)>;

    SinglePictureEdit(QObject* owner, SinglePictureStatus& status, std::function<void()> changed,
                      std::shared_ptr<PhotoPicker> picker, ToolEnvironment environment, Setup setup, Read read,
                      std::function<void(Picture)> picked)
        : SinglePictureEditBase(owner, status, std::move(changed), std::move(picker), std::move(environment),
                                std::move(setup)),
          m_read(std::move(read)), m_picked(std::move(picked))
    {
    }

    // Reads a file handed in (the caller's: never removed); `done` gets its picture, or none when
    // it is no picture, which shows nothing and reports nothing.
    void openHandedIn(const QString& path, std::function<void(std::optional<Picture>)> done)
    {
        m_status.inputPath = path;
        m_status.inputName = QFileInfo(path).fileName();
        const quint64 generation = ++m_loadGeneration;
        m_status.isLoading = true;
        ToolRun::start(
            m_owner, m_environment, {}, [path, read = m_read](const ToolRun::Context&) { return read(path); },
            [this, generation, done = std::move(done)](const ToolRun::Outcome<std::optional<Picture>>& outcome) {
                if (generation != m_loadGeneration)
                    return;
                m_status.isLoading = false;
                done(outcome.result ? *outcome.result : std::nullopt);
                m_changed();
            });
    }

    void load(const PhotoPickerItemPtr& item) override
    {
        if (!item || m_status.isExporting)
            return;
        const bool started = m_import.startPhoto<Outcome>(
            m_owner, item, m_setup.copyWord, m_setup.copyExtension,
            [read = m_read](const QString& copy, Outcome& outcome) {
                outcome.picture = read(copy);
                if (!outcome.picture)
                    outcome.error = ProcessingError::mediaNotAvailable();
            },
            [this](const Outcome& outcome) {
                if (loadLanded(outcome))
                    m_picked(*outcome.picture);
                m_changed();
            });
        if (started)
            loadStarted();
        else
            m_status.error = ProcessingError::unableToWrite();
        m_changed();
    }

private:
    struct Outcome : WorkingCopyImport::Outcome {
        std::optional<Picture> picture;
    };

    Read m_read;
    std::function<void(Picture)> m_picked;
};
