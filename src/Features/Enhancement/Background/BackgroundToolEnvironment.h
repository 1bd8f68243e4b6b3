#pragma once

#include "Core/Services/SubjectMaskModel.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/ToolRun.h"

#include <QString>

#include <functional>
#include <memory>

// Where the background tools write, record and keep their copies, and the model that finds
// subjects (the shipped one unless given).
struct BackgroundToolEnvironment : ToolEnvironment {
    std::shared_ptr<const SubjectMaskModel> maskModel;
    static BackgroundToolEnvironment live();

    // The cut-out of `path` into the run's output folder, as a run's work: the cut-out is the
    // run's output.
    std::function<QString(const ToolRun::Context&)> cutout(const QString& path) const;
};
