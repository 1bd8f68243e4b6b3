#pragma once

#include "Core/Services/OutputRun.h"
#include "Core/Services/SubjectMaskModel.h"
#include "Features/Enhancement/Composition/PickedPhotoCopies.h"

#include <functional>
#include <memory>

class WorkingCopyFolder;

// Where the background tools write, record and keep their copies, and the model that finds
// subjects (the shipped one unless given).
struct BackgroundToolEnvironment : CompositionEnvironment {
    std::shared_ptr<const SubjectMaskModel> maskModel;
    static BackgroundToolEnvironment live();

    // The cut-out of `path` into the output folder, as work for a worker.
    std::function<QString()> cutout(const QString& path) const;

    // Runs `work` on a worker. `done` gets its outcome on the GUI thread even when the screen
    // that started it has gone, so a run that outlives its screen is still recorded; `keep`
    // (the working folder the run reads) lives until then.
    static void runOutlivingScreen(std::function<QString()> work, std::shared_ptr<WorkingCopyFolder> keep,
                                   std::function<void(OutputRun::Outcome)> done);
};
