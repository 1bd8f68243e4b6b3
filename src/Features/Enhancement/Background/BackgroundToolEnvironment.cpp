/*
 * Sets up what the background tools run with, and wraps cutting out a subject as a job for a run
 * to carry out.
 */
#include "Features/Enhancement/Background/BackgroundToolEnvironment.h"

#include "Features/Enhancement/Background/BackgroundRemovalService.h"

BackgroundToolEnvironment BackgroundToolEnvironment::live()
{
    BackgroundToolEnvironment environment;
    // The cast assigns the base part alone, leaving maskModel to the next line.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    environment.maskModel = SubjectMaskModel::standard();
    return environment;
}

std::function<QString(const ToolRun::Context&)> BackgroundToolEnvironment::cutout(const QString& path) const
{
    // Path and model are captured by value, so the job does not depend on this environment staying
    // alive.
    return [path, model = maskModel ? maskModel : SubjectMaskModel::standard()](const ToolRun::Context& run) {
        const QString output = BackgroundRemovalService(run.exporter(), model).removeBackground(path);
        run.addOutput(output);
        return output;
    };
}
