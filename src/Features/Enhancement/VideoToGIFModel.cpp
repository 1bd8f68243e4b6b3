/*
 * Holds the state of a video-to-GIF screen and keeps slow work off its thread. Loading stores the
 * chosen path at once, probes the file in a worker and applies the measurements only if no newer
 * choice was made. The setters force edits into range, using those measurements for the clip.
 * generate() copies the settings into a run, whose callbacks write progress and outcome back, and
 * changed() follows each such update so that the screen can redraw.
 */
#include "Features/Enhancement/VideoToGIFModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolRun.h"
#include "Platform/Media/MediaFile.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaRefusal.h"
#include "Shared/ByteCountFormatter.h"

#include <QFileInfo>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

// Plain values that travel from the worker to the model. ok stays false when the probe yields
// nothing, which lets the receiver tell an unreadable file from a readable one without pictures.
struct VideoToGIFModel::Measured {
    bool ok = false;
    bool hasVideo = false;
    double duration = 0;
    qint64 size = 0;
    QSize dimensions;
};

VideoToGIFModel::VideoToGIFModel(Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment))
{
}

VideoToGIFModel::~VideoToGIFModel() = default;

void VideoToGIFModel::loadVideo(const QString& path)
{
    // A kind of file that holds no movie is refused by name; the video chosen before stays.
    if (!MediaRefusal::takes(path, MediaFile::videoExtensions())) {
        // The load generation is left alone here, so a measurement still under way for the video
        // chosen before is delivered as usual.
        m_state.errorMessage = MediaRefusal::containerNotTaken(path, MediaFile::videoExtensions()).errorDescription();
        changed();
        return;
    }
    m_state.sourcePath = path;
    m_state.videoTitle = QFileInfo(path).fileName();
    m_state.errorMessage.reset();
    m_state.exportResult.reset();
    // Each accepted choice takes the next number. If A is loaded as 1 and B as 2, a late result
    // for A still carries 1, no longer matches and is dropped.
    const quint64 generation = ++m_loadGeneration;
    changed();
    // The worker captures only the path, by value, and never touches the model. All state is
    // written in the second function, which receives the finished measurements.
    deliverResult(QtConcurrent::run([path] {
                      Measured measured;
                      const std::optional<MediaProbe> probe = MediaProbe::read(path);
                      if (!probe)
                          return measured;
                      measured.ok = true;
                      measured.hasVideo = probe->hasVideo();
                      measured.duration = probe->durationSeconds;
                      measured.dimensions = probe->storedSize;
                      measured.size = ByteCountFormatter::fileSize(path);
                      return measured;
                  }),
                  this, [this, generation, path](const Measured& measured) {
                      // A slower read of an earlier choice never overwrites the latest one.
                      if (generation != m_loadGeneration)
                          return;
                      if (!measured.ok) {
                          m_state.errorMessage =
                              AppLocalization::format(QStringLiteral("读取视频失败：%@"),
                                                      {ProcessingError::unreadableFile(path).errorDescription()});
                          changed();
                          return;
                      }
                      // Tested after ok, because hasVideo is also false when nothing could be
                      // read, and that case has its own message.
                      if (!measured.hasVideo) {
                          m_state.errorMessage = MediaRefusal::noVideo(path).errorDescription();
                          changed();
                          return;
                      }
                      // A length that is not finite is stored as 0, while the clip still gets its
                      // usual 5 s. A 3.2 s video gives a 3.2 s clip, and a 60 s video gives 5 s.
                      m_state.sourceDuration = std::isfinite(measured.duration) ? measured.duration : 0;
                      m_state.trimStart = 0;
                      m_state.trimDuration = std::isfinite(measured.duration) ? std::min(measured.duration, 5.0) : 5.0;
                      m_state.sourceDimensions = measured.dimensions;
                      m_state.sourceSize = measured.size;
                      changed();
                  });
}

void VideoToGIFModel::showImportError(const QString& message)
{
    m_state.errorMessage = message;
    changed();
}

void VideoToGIFModel::setDropTargeted(bool targeted)
{
    assign(m_state.isDropTargeted, targeted);
}

// Leaves room for the shortest clip of 0.2 s: a 10 s video allows starts up to 9.8. The floor of
// 0.1 keeps the upper bound above 0 for very short or unmeasured videos, which std::clamp() needs.
double VideoToGIFModel::trimStartMaximum() const
{
    return std::max(0.1, m_state.sourceDuration - 0.2);
}

// The smallest of 15 s and what is left after the start, but at least 0.2 s. With a 20 s video,
// start 2 allows 15 s and start 8 allows 12 s.
double VideoToGIFModel::trimDurationMaximum() const
{
    return std::max(0.2, std::min(15.0, m_state.sourceDuration - m_state.trimStart));
}

void VideoToGIFModel::setTrimStart(double seconds)
{
    // NaN would pass through std::clamp() unchanged because its comparisons are all false, so
    // values that are not finite are dropped before it.
    if (!std::isfinite(seconds))
        return;
    // The clip length is not adjusted here. With a 10 s video, a 5 s clip and start 8, the
    // service's validated() later cuts the length to the 2 s that remain.
    m_state.trimStart = std::clamp(seconds, 0.0, trimStartMaximum());
    changed();
}

void VideoToGIFModel::setTrimDuration(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    // The upper bound depends on the current start, so a caller that sets both should set the
    // start first.
    m_state.trimDuration = std::clamp(seconds, 0.2, trimDurationMaximum());
    changed();
}

void VideoToGIFModel::setPreset(GIFQualityPreset preset)
{
    assign(m_state.selectedPreset, preset);
}

void VideoToGIFModel::setCustomFPS(int fps)
{
    m_state.customFPS = std::clamp(fps, 5, 24);
    changed();
}

void VideoToGIFModel::setCustomMaxPixel(int maxPixel)
{
    // Integer division rounds down to a step: 655 gives 415 / 40 = 10 steps and so 640. Clamping
    // first keeps the difference from going negative, and 1080 is itself a step (21 times 40 above
    // 240).
    const int stepped = 240 + (std::clamp(maxPixel, 240, 1080) - 240) / 40 * 40;
    m_state.customMaxPixel = stepped;
    changed();
}

void VideoToGIFModel::setLoopCount(int loopCount)
{
    // Any number other than 1 counts as endless.
    m_state.loopCount = loopCount == 1 ? 1 : 0;
    changed();
}

int VideoToGIFModel::currentFPS() const
{
    // The custom values stay stored while another preset is selected, so they are back when Custom
    // is chosen again. The same holds for the size below.
    return m_state.selectedPreset == GIFQualityPreset::Custom ? m_state.customFPS
                                                              : GIFQualityPresets::defaultFPS(m_state.selectedPreset);
}

int VideoToGIFModel::currentMaxPixel() const
{
    return m_state.selectedPreset == GIFQualityPreset::Custom
               ? m_state.customMaxPixel
               : GIFQualityPresets::defaultMaxPixel(m_state.selectedPreset);
}

int VideoToGIFModel::estimatedFrames() const
{
    // Rounds a started frame up: 15 fps for 3.1 s is 46.5 and gives 47. The small subtraction
    // absorbs floating-point noise, so 45.0000000001 counts as 45 and not 46.
    return int(std::ceil(double(currentFPS()) * m_state.trimDuration - 1e-9));
}

void VideoToGIFModel::generate()
{
    if (!m_state.sourcePath || m_state.isProcessing)
        return;
    // Set before the run starts, so a second call returns at the guard above. The outcome callback
    // clears it.
    m_state.isProcessing = true;
    m_state.progress = 0;
    m_state.errorMessage.reset();
    changed();
    // The path and options are copied, so edits made while the run works do not reach it.
    const QString source = *m_state.sourcePath;
    const VideoToGIFOptions options{m_state.trimStart, m_state.trimDuration, currentFPS(), currentMaxPixel(),
                                    m_state.loopCount};
    // A fresh token for each run, since the one from a cancelled run would stop the next at once.
    // It has to be replaced before it is handed to the run, because cancel() acts on this member.
    m_runCancel = CancellationToken();
    ToolRun::Options run;
    run.toolID = toolID;
    run.cancel = m_runCancel;
    // The share of frames written, fine enough for the percentage the button shows.
    constexpr qint64 steps = 1'000'000;
    run.onProgress = [this](qint64 done, qint64 total) {
        // Progress that arrives after the outcome is ignored and cannot alter a finished state.
        if (m_state.isProcessing) {
            m_state.progress = double(done) / double(total);
            changed();
        }
    };
    // A history that refuses the record leaves the result shown; a cancel that came after the
    // last frame keeps the GIF.
    run.recordFailure = ToolRun::RecordFailure::Ignored;
    run.cancelAfterWorkDiscards = false;
    ToolRun::start(
        this, m_environment, std::move(run),
        [source, options](const ToolRun::Context& context) {
            // The fraction crosses to the model as whole steps: 0.25 is reported as 250000 of
            // 1000000, and onProgress divides it back to 0.25.
            const GIFExportResult result =
                VideoToGIFService(context.exporter())
                    .exportGIF(
                        source, options, [&](double fraction) { context.progress(qRound64(fraction * steps), steps); },
                        context.cancel());
            context.addOutput(result.filePath);
            return result;
        },
        [this](const ToolRun::Outcome<GIFExportResult>& outcome) {
            // With neither a result nor an error, as after a cancel, only the flag changes. An
            // earlier GIF stays in exportResult until a new one replaces it, also when a run
            // fails.
            m_state.isProcessing = false;
            if (outcome.result)
                m_state.exportResult = outcome.result;
            else if (outcome.error)
                m_state.errorMessage =
                    AppLocalization::format(QStringLiteral("生成 GIF 失败：%@"), {outcome.error->errorDescription()});
            changed();
        });
}

void VideoToGIFModel::cancel()
{
    if (m_state.isProcessing)
        m_runCancel.cancel();
}

QString VideoToGIFModel::actionTitle() const
{
    // The percentage is cut off and not rounded: 0.379 shows 37, and 100 appears only once
    // progress reaches 1.
    if (m_state.isProcessing)
        return AppLocalization::format(QStringLiteral("正在生成动图 (%lld%%)"),
                                       {qlonglong(std::clamp(m_state.progress, 0.0, 1.0) * 100.0)});
    return AppLocalization::string(QStringLiteral("开始生成 GIF 动图"));
}

QString VideoToGIFModel::sourceDetails() const
{
    QStringList parts;
    parts << AppLocalization::format(QStringLiteral("时长: %@"), {QString::asprintf("%.1fs", m_state.sourceDuration)})
          << ByteCountFormatter::fileString(m_state.sourceSize);
    // An empty or default QSize has no positive width, so the dimensions are left out until they
    // are known.
    if (m_state.sourceDimensions.width() > 0)
        parts << QStringLiteral("%1×%2").arg(m_state.sourceDimensions.width()).arg(m_state.sourceDimensions.height());
    return parts.join(QStringLiteral("    "));
}

QString VideoToGIFModel::startText() const
{
    return AppLocalization::format(QStringLiteral("起始时间: %@ 秒"), {QString::asprintf("%.1f", m_state.trimStart)});
}

QString VideoToGIFModel::lengthText() const
{
    // The length is shown to one decimal, but the frames come from the exact value: 3.04 s at 15
    // fps reads 3.0 with 46 frames.
    return AppLocalization::format(QStringLiteral("截取长度: %@ 秒 (预估 %lld 帧)"),
                                   {QString::asprintf("%.1f", m_state.trimDuration), qlonglong(estimatedFrames())});
}
