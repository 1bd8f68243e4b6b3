/*
 * Holds the state of a screen that extracts the audio track of one chosen video. A path comes from
 * the library picker or a file choice, and both end in setVideo, which drops the old result and
 * reads the duration through ToolRun. Extraction is a second run that needs a chosen video. Both
 * runs report back through callbacks that update m_state and then call changed().
 */
#include "Features/Conversion/VideoToAudioModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ToolRun.h"
#include "Platform/Media/MediaProbe.h"

#include <QFileInfo>
#include <QPointer>

#include <cmath>

VideoToAudioModel::VideoToAudioModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
    : ToolStateModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment))
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
}

void VideoToAudioModel::pickFromLibrary()
{
    if (!m_picker)
        return;
    // The picker may answer after this model is destroyed; the QPointer is null by then and the
    // answer is dropped.
    QPointer<VideoToAudioModel> self(this);
    m_picker->pick(1, [self](const PhotoPickerResult& result) {
        if (self && !result.items.isEmpty())
            self->loadPickedItems(result.items);
    });
}

void VideoToAudioModel::loadPickedItems(const QList<PhotoPickerItemPtr>& items)
{
    if (items.isEmpty())
        return;
    // Library videos are files already: read in place, never copied.
    const auto* file = dynamic_cast<const FilePhotoPickerItem*>(items.first().get());
    // The cast gives null for items that are not files, and isFile() catches a path that no longer
    // exists. Either way the earlier video stays chosen.
    if (!file || !QFileInfo(file->path()).isFile()) {
        m_state.error = ProcessingError::mediaNotAvailable();
        changed();
        return;
    }
    setVideo(file->path());
}

void VideoToAudioModel::chooseFile(const QString& path)
{
    if (path.isEmpty())
        return;
    setVideo(path);
}

void VideoToAudioModel::fileChoiceCancelled()
{
    // Cancelling clears an error still on show and leaves the chosen video and its result alone.
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
}

void VideoToAudioModel::setVideo(const QString& path)
{
    m_state.videoPath = path;
    m_state.resultPath.reset();
    // Each choice takes a new number, which its duration read carries along. If A is chosen as 1
    // and B as 2, a late answer for A still holds 1, differs from the member and is ignored.
    const quint64 generation = ++m_videoGeneration;
    changed();
    // The duration shown belongs to the latest choice, whichever read ends last.
    ToolRun::start(
        this, {}, {},
        [path](const ToolRun::Context&) -> double {
            const std::optional<MediaProbe> probe = MediaProbe::read(path);
            // NaN carries a failed probe through the plain double result; durationText turns it
            // into no text.
            return probe ? probe->durationSeconds : std::nan("");
        },
        [this, generation](const ToolRun::Outcome<double>& outcome) {
            if (!outcome.result || generation != m_videoGeneration)
                return;
            // An unreadable duration keeps the previous text.
            if (const auto text = durationText(*outcome.result)) {
                m_state.videoDuration = text;
                changed();
            }
        });
}

void VideoToAudioModel::extract()
{
    // The flag set below keeps a second extraction from starting until the callback clears it.
    if (!m_state.videoPath || m_state.isProcessing)
        return;
    m_state.isProcessing = true;
    changed();
    // Path and format are copied into the work, so a choice made during the run does not alter
    // what is being extracted.
    const QString source = *m_state.videoPath;
    const AudioExportFormat format = m_state.format;
    ToolRun::Options options;
    options.toolID = toolID;
    // The result is still shown when the history refuses it; only the review count waits.
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    ToolRun::start(
        this, m_environment, std::move(options),
        [source, format](const ToolRun::Context& context) {
            const QString output = AudioExtractionService(context.exporter()).extractAudio(source, format);
            context.addOutput(output);
            return output;
        },
        [this](ToolRun::Outcome<QString> outcome) {
            m_state.isProcessing = false;
            if (outcome.result)
                m_state.resultPath = outcome.result;
            else
                m_state.error = outcome.error.value_or(ProcessingError::unableToWrite());
            changed();
        });
}

QString VideoToAudioModel::pickerTitle() const
{
    return AppLocalization::string(m_state.videoPath ? QStringLiteral("file-tools.重新选视频")
                                                     : QStringLiteral("file-tools.从相册选择视频"));
}

QString VideoToAudioModel::actionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("file-tools.正在提取音频…")
                                                        : QStringLiteral("file-tools.提取并导出音频"));
}

std::optional<QString> VideoToAudioModel::durationText(double seconds)
{
    // Whole seconds must fit a signed 64-bit count.
    if (!std::isfinite(seconds) || std::abs(seconds) >= 9.2e18)
        return std::nullopt;
    // Fractions are dropped and minutes never roll over into hours: 3725.9 becomes 3725 and shows
    // as "62:05", and 59.9 shows as "00:59".
    const auto total = qint64(std::trunc(seconds));
    return QString::asprintf("%02lld:%02lld", total / 60, total % 60);
}
