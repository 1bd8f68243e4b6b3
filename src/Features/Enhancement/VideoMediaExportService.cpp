/*
 * Exports one JPEG frame or an animated GIF from a movie. Both paths check the request against the
 * probed duration and look at the service's cancellation flag before decoding any picture. The
 * frame goes straight through the image writer, while the GIF is built in a temporary file that is
 * renamed at the end. Only the GIF export sets the shared flag, but both obey it.
 */
#include "Features/Enhancement/VideoMediaExportService.h"

#include "Core/Services/FileOperations.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"
#include "Platform/Media/GifWriter.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/VideoFrameReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cmath>

namespace {

// Hands progress to the GUI thread; once the export has failed, what is still queued is dropped.
class VideoMediaProgressReporter {
public:
    explicit VideoMediaProgressReporter(std::function<void(double)> onProgress) : m_onProgress(std::move(onProgress)) {}

    // Without an application object, or when already on its thread, the callback runs at once,
    // inside the caller's step. From a worker it is queued, so the export does not wait for the
    // listener.
    void report(double value) const
    {
        if (!m_onProgress)
            return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            m_onProgress(value);
            return;
        }
        // The lambda captures copies of the flag pointer and the callback, not the reporter,
        // because it may run after the export has returned and the reporter is gone.
        QMetaObject::invokeMethod(
            app,
            [live = m_live, onProgress = m_onProgress, value] {
                if (*live)
                    onProgress(value);
            },
            Qt::QueuedConnection);
    }
    // Queued calls read the flag when they run, not when they are posted, so clearing it silences
    // those already waiting. The method can be const because only the shared flag changes, not the
    // pointer to it.
    void drop() const { *m_live = false; }

private:
    std::function<void(double)> m_onProgress;
    std::shared_ptr<std::atomic_bool> m_live = std::make_shared<std::atomic_bool>(true);
};

// The movie's duration in seconds, finite and above 0.
double readableDuration(const QString& moviePath)
{
    const std::optional<MediaProbe> probe = MediaProbe::read(moviePath);
    if (!probe || !probe->hasFiniteDuration())
        throw ProcessingError::unreadableFile(moviePath);
    return probe->durationSeconds;
}

} // namespace

std::optional<int> VideoGIFOptions::frameCount() const
{
    return GifWriter::frameCount(fps, duration);
}

// The frame limit binds together with the single ranges: 30 fps for 10 s gives 300 frames and
// passes, while 30 fps for 11 s gives 330 and is refused although both values are acceptable
// alone. `frames` is tested before it is dereferenced, since a count too large for an int is
// absent.
VideoGIFOptions VideoGIFOptions::validated() const
{
    const std::optional<int> frames = frameCount();
    const bool accepted = std::isfinite(start) && std::isfinite(duration) && fps >= 1 && fps <= 30 && duration > 0
                          && start >= 0 && maxPixel >= 64 && maxPixel <= 1080 && loopCount >= 0 && frames
                          && *frames >= 1 && *frames <= 300;
    if (!accepted)
        throw ProcessingError::invalidVideoRange();
    return *this;
}

VideoMediaExportService::VideoMediaExportService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

QString VideoMediaExportService::exportFrame(const QString& moviePath, VideoFrameRequest at,
                                             const std::function<void(double)>& onProgress,
                                             const CancellationToken& cancel)
{
    const double duration = readableDuration(moviePath);
    const double seconds = at.seconds;
    // NaN needs its own test because every ordering comparison with it is false. For a 10 s movie,
    // 10.0005 passes and is pulled back to 10 when the frame is read, while 10.002 is refused.
    if (std::isnan(seconds) || seconds < 0 || seconds > duration + 0.001)
        throw ProcessingError::invalidVideoRange();
    const QString output = m_exporter.uniqueFilePath(QStringLiteral("video-frame"), QStringLiteral("jpg"));
    // The flag tells of an earlier GIF export that was cancelled; this call's own token is
    // separate and is checked next.
    if (*m_cancellationRequested)
        throw OperationCancelled();
    cancel.throwIfCancelled();
    const QImage frame = VideoFrameReader::frameAt(moviePath, std::min(seconds, duration), cancel);
    // The writer renames a complete file into place, or leaves nothing.
    ImageFileWriter::write(frame, StillImageFormat::Jpeg, 92, output);
    VideoMediaProgressReporter(onProgress).report(1.0);
    return output;
}

QString VideoMediaExportService::exportGIF(const QString& moviePath, const VideoGIFOptions& options,
                                           const std::function<void(double)>& onProgress,
                                           const CancellationToken& cancel)
{
    // Options are checked before the movie is opened, so bad values fail without any file access.
    const VideoGIFOptions valid = options.validated();
    const QString output = m_exporter.uniqueFilePath(QStringLiteral("video-gif"), QStringLiteral("gif"));
    const VideoMediaProgressReporter reporter(onProgress);
    // A cancellation marks the service for good, also after this export.
    const CancellationToken::Registration registration =
        cancel.onCancel([flag = m_cancellationRequested] { *flag = true; });

    const double duration = readableDuration(moviePath);
    // Written as a negated "fits" test so that a sum that is not a number would be refused too. In
    // a 10 s movie, 7.5 + 2.5 passes and 7.5 + 3 does not.
    if (!(valid.start + valid.duration <= duration + 0.001))
        throw ProcessingError::invalidVideoRange();
    if (*m_cancellationRequested)
        throw OperationCancelled();

    GifWriteRequest request;
    request.inputPath = moviePath;
    // Written under a hidden name in the output folder and renamed only when complete.
    const QFileInfo target(output);
    // The temporary file sits in the same folder as the target, so the final step is a rename
    // within one directory and not a copy.
    request.outputPath = target.absoluteDir().filePath(u'.' + target.fileName() + QStringLiteral(".part"));
    request.start = valid.start;
    // The count can be dereferenced because validated() has thrown for options without one.
    request.frameCount = *valid.frameCount();
    request.fps = valid.fps;
    request.maxPixel = valid.maxPixel;
    request.loopCount = valid.loopCount;
    request.skipsMissingFrames = false;
    try {
        GifWriter::write(request, cancel, [&reporter](double share) { reporter.report(share); });
        // A cancellation can arrive after the last frame was written; this check keeps such a GIF
        // from being renamed into place.
        if (*m_cancellationRequested)
            throw OperationCancelled();
        if (FileOperations::renameNoReplace(request.outputPath, output) != 0)
            throw ProcessingError::unableToWrite();
    } catch (...) {
        // Progress is silenced before the cleanup, and the bare rethrow keeps the exception's
        // type, so the caller can still tell a cancellation from a failure.
        reporter.drop();
        QFile::remove(request.outputPath);
        throw;
    }
    return output;
}
