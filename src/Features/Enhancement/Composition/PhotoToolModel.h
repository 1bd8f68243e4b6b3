#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/Composition/PhotoToolSteps.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What every photo tool's state has, and what the shared steps read and set: the error card's
// error, and whether a pick is being copied in or a run goes.
struct PhotoToolState {
    std::optional<ProcessingError> error;
    bool isProcessing = false;
    bool isLoading = false;
};

// The state of a tool that takes several photos in one pick: beside the above, the notice of a
// pick that brought fewer photos than asked for, and the picker's refusal.
struct PhotoToolPicksState : PhotoToolState {
    std::optional<MediaImportFeedback> importFeedback;
    std::optional<QString> pickerNotice;
};

// A photo tool's screen without its widgets (collage, long image, grid slice, watermark): the
// picker it asks, where runs write and record, the working folder its picks are copied into, and
// the `State` the screen draws from. Every change ends with stateChanged().
template <typename State, typename Environment = ToolEnvironment>
class PhotoToolModel : public ToolStateModel {
public:
    const State& state() const { return m_state; }
    QString workingFolderPath() const { return m_import.folderPath(); }

    // Closes the error card; without an error nothing changes.
    void dismissError() { clear(m_state.error); }

protected:
    PhotoToolModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
        : ToolStateModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
          m_import(m_environment.workingRoot)
    {
    }

    // Sets one field of the state and tells the screen; an unchanged value tells nothing and
    // gives false.
    template <typename T>
    bool assign(T& field, const T& value)
    {
        if (!StateField::assign(field, value))
            return false;
        changed();
        return true;
    }

    // Asks the picker for one photo for `load`; its refusal lands on the error card.
    void pickOne(std::function<void(const PhotoPickerItemPtr&)> load)
    {
        PhotoToolSteps::pickOne(m_picker.get(), this, m_state, std::move(load), [this] { changed(); });
    }

    // Asks the picker for up to `maximum` photos for `load`, not while a pick is being copied in;
    // its refusal is shown as a notice.
    void pickUpTo(int maximum, std::function<void(const QList<PhotoPickerItemPtr>&)> load)
    {
        PhotoToolSteps::pickMany(m_picker.get(), this, m_state, maximum, std::move(load), [this] { changed(); });
    }

    // Runs `work` for the screen, recorded under `toolID`, holding the working folder while it
    // goes; `land` takes its result. An error about copies[i] is told with names[i].
    template <typename Work, typename Land>
    void runTool(const QString& toolID, const QStringList& copies, const QStringList& names, Work work, Land land)
    {
        PhotoToolSteps::run(this, m_environment, m_state, toolID, m_import.folder(), copies, names, std::move(work),
                            std::move(land), [this] { changed(); });
    }

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    WorkingCopyImport m_import;
    State m_state;
};
