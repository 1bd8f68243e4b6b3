#pragma once

#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/Composition/PhotoToolSteps.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QObject>
#include <QString>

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

// What a photo tool's screen listens to: every change of its model's state.
class PhotoToolModelSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void stateChanged();
};

// A photo tool's screen without its widgets (collage, long image, grid slice, watermark): the
// picker it asks, where runs write and record, the working folder its picks are copied into, and
// the `State` the screen draws from. Every change ends with stateChanged().
template <typename State, typename Environment = ToolEnvironment>
class PhotoToolModel : public PhotoToolModelSignals {
public:
    const State& state() const { return m_state; }
    QString workingFolderPath() const { return m_import.folderPath(); }

    // Closes the error card; without an error nothing changes.
    void dismissError()
    {
        if (PhotoToolSteps::dismissError(m_state))
            changed();
    }

protected:
    PhotoToolModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
        : PhotoToolModelSignals(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
          m_import(m_environment.workingRoot)
    {
    }

    void changed() { emit stateChanged(); }

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    WorkingCopyImport m_import;
    State m_state;
};
