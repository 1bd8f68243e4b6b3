#include "Features/Enhancement/Background/BackgroundToolEnvironment.h"

#include "Core/Services/FutureDelivery.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Features/Enhancement/Background/BackgroundRemovalService.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

BackgroundToolEnvironment BackgroundToolEnvironment::live()
{
    BackgroundToolEnvironment environment;
    static_cast<CompositionEnvironment&>(environment) = CompositionEnvironment::live();
    environment.maskModel = SubjectMaskModel::standard();
    return environment;
}

std::function<QString()> BackgroundToolEnvironment::cutout(const QString& path) const
{
    return [path, exporter = exporter ? exporter : &FileExportService::live,
            model = maskModel ? maskModel : SubjectMaskModel::standard()] {
        return BackgroundRemovalService(exporter(), model).removeBackground(path);
    };
}

void BackgroundToolEnvironment::runOutlivingScreen(std::function<QString()> work, std::shared_ptr<WorkingCopyFolder> keep,
                                                   std::function<void(OutputRun::Outcome)> done)
{
    deliverResult(QtConcurrent::run([work = std::move(work), keep = std::move(keep)] { return OutputRun::perform(work); }),
                  QCoreApplication::instance(), std::move(done));
}
