/*
 * Holds the state of the Live Photo tool and drives its two jobs, loading a selection and
 * exporting it. Picked and dropped items both go through `load`, which asks for library access if
 * needed; `startLoad` then splits and probes them in a run, and `publish` puts the outcome into
 * `m_state`. `exportAll` starts a chain in which `exportStep` handles one Live Photo per run and
 * `endRun` closes it. `m_loadGeneration` ties each load to its selection, so an outdated one is
 * dropped. The remaining methods turn the state into display text.
 */
#include "Features/Enhancement/LivePhotoToolModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SteadyFileReader.h"
#include "Core/Services/ToolRun.h"
#include "Features/Enhancement/LivePhotoPickedItem.h"
#include "Features/Enhancement/VideoMediaExportService.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaRefusal.h"
#include "Shared/ByteCountFormatter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

// The key is built from the raw value, so a new output also needs a string under
// "live-photo.output." with its raw value.
QString LivePhotoOutputs::title(LivePhotoOutput output)
{
    return AppLocalization::string(QStringLiteral("live-photo.output.") + rawValue(output));
}

// The video case leaves the switch and shares the final return, so each path yields a format.
LivePhotoExportFormat LivePhotoOutputs::estimateFormat(LivePhotoOutput output)
{
    switch (output) {
    case LivePhotoOutput::gif:
        return LivePhotoExportFormat::gif;
    case LivePhotoOutput::frame:
        return LivePhotoExportFormat::frame;
    case LivePhotoOutput::video:
        break;
    }
    return LivePhotoExportFormat::video;
}

// What one load collects before any of it reaches `m_state`. Both maps are keyed by
// `pairedVideoPath`, the path of the movie copy in the output folder, so they must be filled
// together with `components`. An empty list is a valid result and makes `publish` show an error.
struct LivePhotoToolModel::Loaded {
    QList<LivePhotoComponents> components;
    QHash<QString, double> durations;
    QHash<QString, LivePhotoExportPreview> previews;
    // Why the first item left out was left out, where that is known (a movie with only sound).
    std::optional<ProcessingError> refusal;
};

namespace {

// One Live Photo as the run exports it.
QString exportOne(const LivePhotoComponents& item, LivePhotoOutput output, double duration, double frameTime,
                  const FileExportService& exporter, const CancellationToken& cancel)
{
    const QString movie = item.pairedVideoPath;
    switch (output) {
    case LivePhotoOutput::video: {
        // The movie itself under a new name, its extension as written.
        const QString suffix = QFileInfo(movie).suffix();
        const QString copy = exporter.uniqueFilePath(QStringLiteral("live-photo-export"),
                                                     suffix.isEmpty() ? QStringLiteral("mov") : suffix);
        // Takes the run's cancellation token, so a long copy can be stopped part-way.
        SteadyFileReader::copyFile(movie, copy, {}, cancel);
        return copy;
    }
    case LivePhotoOutput::gif:
        return VideoMediaExportService(exporter).exportGIF(movie, VideoGIFOptions{0, duration, 8, 640, 0});
    // The frame time is shared by all items but limited only by the first one's length. A shorter
    // movie gets its own end instead: with 2.5 s chosen, a movie of 1.8 s is asked for its frame
    // at 1.8 s.
    case LivePhotoOutput::frame:
        return VideoMediaExportService(exporter).exportFrame(movie, VideoFrameRequest{std::min(duration, frameTime)});
    }
    // Reached only if `output` holds none of the listed values.
    throw ProcessingError::unableToWrite();
}

} // namespace

LivePhotoToolModel::Environment LivePhotoToolModel::Environment::live()
{
    Environment environment;
    // Assigns just the base part from the shared tool defaults; the library is this tool's own
    // addition and is set separately.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    environment.library = PhotoLibrary::shared();
    return environment;
}

LivePhotoToolModel::LivePhotoToolModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
    : ToolStateModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment))
{
    // Stored as a function and not called yet, so an output folder that cannot be had shows up
    // when a load or an export starts, not when the tool is created.
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
    // Must be filled before the authorization status is read through it below.
    if (!m_environment.library)
        m_environment.library = PhotoLibrary::shared();
    m_state.authorization = m_environment.library->authorizationStatus();
}

void LivePhotoToolModel::pick()
{
    PhotoPicker::pickFor(m_picker.get(), this, maximumSelection,
                         {[this](const QList<PhotoPickerItemPtr>& items) { load(items); },
                          [this](const QString& refusal) {
                              // A refused pick only sets the error; the Live Photos already loaded
                              // stay as they are.
                              m_state.error =
                                  ProcessingError(ProcessingError::Case::MediaNotAvailable).withReason(refusal);
                              changed();
                          }});
}

// Dropped paths are turned into the same picker items and enter the same `load`, so everything
// after this point treats both alike.
void LivePhotoToolModel::drop(const QStringList& paths)
{
    PhotoPicker::dropFor(paths, maximumSelection,
                         {[this](const QList<PhotoPickerItemPtr>& items) { load(items); },
                          [this](const QString& refusal) {
                              m_state.error =
                                  ProcessingError(ProcessingError::Case::MediaNotAvailable).withReason(refusal);
                              changed();
                          }});
}

void LivePhotoToolModel::load(const QList<PhotoPickerItemPtr>& picks)
{
    // A newer selection wins: whatever an older load still finds is not shown.
    const quint64 generation = ++m_loadGeneration;
    // An empty selection clears the tool. The generation has already moved on, so a load still
    // running cannot fill it again.
    if (picks.isEmpty()) {
        m_state.components.clear();
        m_state.durations.clear();
        m_state.previews.clear();
        m_state.message.reset();
        // Has to be reset here: the superseded load returns early from `publish` and would leave
        // the flag set.
        m_state.isPreparing = false;
        changed();
        return;
    }
    m_state.error.reset();
    m_state.isPreparing = true;
    changed();
    // With access already granted the request is skipped and the load starts at once.
    if (PhotoAuthorizationStatuses::grantsAccess(m_state.authorization)) {
        startLoad(picks, generation);
        return;
    }
    // The answer is not needed: the load goes on either way, dropped files need no library.
    QPointer<LivePhotoToolModel> self(this);
    // The answer is passed on through the application's event loop, so `m_state` is not touched
    // from whatever thread delivers it. `self` is tested there and not earlier, because the model
    // may be destroyed while the request is open.
    m_environment.library->requestAuthorization([self, picks, generation](PhotoAuthorizationStatus status) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, picks, generation, status] {
                if (!self)
                    return;
                // The status is stored even if a newer selection has come meanwhile; `startLoad`
                // checks the generation for itself.
                self->m_state.authorization = status;
                self->startLoad(picks, generation);
            },
            Qt::QueuedConnection);
    });
}

void LivePhotoToolModel::startLoad(const QList<PhotoPickerItemPtr>& picks, quint64 generation)
{
    // Another selection may have been made while the authorization request was waiting.
    if (generation != m_loadGeneration)
        return;
    // Kept for the message in `publish`, which compares the number asked for with the number
    // loaded.
    const int requested = int(picks.size());
    ToolRun::start(
        this, m_environment, {},
        [picks, library = m_environment.library, exporter = m_environment.exporter](const ToolRun::Context&) {
            Loaded loaded;
            std::optional<FileExportService> output;
            try {
                output = exporter();
            } catch (...) {
                return loaded; // nothing can be placed: every item is missing
            }
            const LivePhotoService service(library);
            // Keeps the first reason and ignores later ones, since one error at most is shown.
            const auto refuse = [&loaded](const ProcessingError& error) {
                if (!loaded.refusal)
                    loaded.refusal = error;
            };
            for (const PhotoPickerItemPtr& pick : picks) {
                const LivePhotoPickedItem item(pick, library);
                // A movie of sound alone has no frames to show: said so, by the picked file's name.
                const std::optional<QString> pickedMovie = item.moviePath();
                if (pickedMovie) {
                    // Refuses only a movie that was probed and has no video. One that cannot be
                    // probed goes on, as the split may still find another source for it.
                    if (const std::optional<MediaProbe> probe = MediaProbe::read(*pickedMovie);
                        probe && !probe->hasVideo()) {
                        refuse(MediaRefusal::noVideo(*pickedMovie));
                        continue;
                    }
                }
                LivePhotoComponents components;
                try {
                    components = service.exportComponents(item, output);
                } catch (...) {
                    continue; // the item is skipped; the others load
                }
                // A movie without a readable, finite duration cannot be shown or exported.
                const std::optional<MediaProbe> probe = MediaProbe::read(components.pairedVideoPath);
                // The missing probe is tested first, since the other conditions dereference it.
                if (!probe || !std::isfinite(probe->durationSeconds) || !probe->hasVideo()) {
                    // Names the picked file where there is one, as the copy's generated name would
                    // mean nothing to the user.
                    if (probe && !probe->hasVideo())
                        refuse(MediaRefusal::noVideo(pickedMovie.value_or(components.pairedVideoPath)));
                    // The split succeeded and handed over both files, so its own cleanup no longer
                    // covers them; a rejected item has to be deleted here.
                    QFile::remove(components.stillPath);
                    QFile::remove(components.pairedVideoPath);
                    continue;
                }
                // The stored size: the display matrix is not applied.
                const QSize size = probe->hasVideo() ? probe->storedSize : QSize(0, 0);
                loaded.durations.insert(components.pairedVideoPath, probe->durationSeconds);
                // Keeps duration, dimensions and byte counts together, so the summary texts can be
                // built later without opening the files again.
                loaded.previews.insert(components.pairedVideoPath,
                                       LivePhotoExportPreview{probe->durationSeconds, QSizeF(size),
                                                              components.stillBytes, components.videoBytes});
                loaded.components.append(components);
            }
            return loaded;
        },
        [this, requested, generation](const ToolRun::Outcome<Loaded>& outcome) {
            if (outcome.result)
                publish(*outcome.result, requested, generation);
        });
}

void LivePhotoToolModel::publish(const Loaded& loaded, int requested, quint64 generation)
{
    // Checked once more because a selection may have been made during the run; its own load will
    // publish instead.
    if (generation != m_loadGeneration)
        return;
    m_state.components = loaded.components;
    m_state.durations = loaded.durations;
    m_state.previews = loaded.previews;
    // The old time was chosen within the limit of the previous first movie and may not fit the new
    // one.
    m_state.frameTime = 0;
    // Earlier results came from the selection just replaced.
    m_state.resultPaths.clear();
    m_state.message = MediaImportFeedback{requested, int(loaded.components.size())}.message();
    // A partial load is no error: with 5 requested and 3 loaded only the message tells of it. With
    // none loaded, the recorded refusal is shown if there is one, else the general error.
    if (loaded.components.isEmpty())
        m_state.error = loaded.refusal.value_or(ProcessingError::mediaNotAvailable());
    m_state.isPreparing = false;
    changed();
}

void LivePhotoToolModel::setOutput(LivePhotoOutput output)
{
    assign(m_state.output, output);
}

void LivePhotoToolModel::setFrameTime(double seconds)
{
    // Non-finite input is replaced first, because NaN would pass through `std::clamp` unchanged.
    // With a first movie of 2.4 s, 3 becomes 2.4, and both -1 and NaN become 0. The upper bound is
    // at least 0.1, which keeps the range valid for `std::clamp`.
    const double clamped = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, frameTimeLimit());
    assign(m_state.frameTime, clamped);
}

void LivePhotoToolModel::exportAll()
{
    // One run at a time: the result card's retry while one goes is ignored.
    if (m_state.components.isEmpty() || m_state.isExporting)
        return;
    // Set before the exporter is fetched, so from here on each way out must go through `endRun`;
    // otherwise the check above would block later exports.
    m_state.isExporting = true;
    changed();
    // Fetched once and passed along, so all items of a run go through the same exporter.
    std::optional<FileExportService> exporter;
    try {
        exporter = m_environment.exporter();
    } catch (const ProcessingError& error) {
        endRun(error);
        return;
    } catch (...) {
        endRun(ProcessingError::unableToWrite());
        return;
    }
    // The list is handed over by value: a selection made during the run does not change which Live
    // Photos it exports.
    exportStep(m_state.components, 0, {}, *exporter);
}

// Exports the item at `index` and continues from the completion handler with the next one, so the
// items run strictly one after another. Three items use the indexes 0 to 2, and the call with 3
// finishes the run. `outputs` carries the paths made so far from step to step.
void LivePhotoToolModel::exportStep(const QList<LivePhotoComponents>& items, int index, QStringList outputs,
                                    FileExportService exporter)
{
    if (index >= items.size()) {
        // The results are published only here, when the whole list went through; a run ended by an
        // error leaves `resultPaths` as it was.
        m_state.resultPaths = outputs;
        endRun(std::nullopt);
        return;
    }
    const LivePhotoComponents item = items[index];
    // Read as each Live Photo starts: a change during the run applies to the ones not yet exported.
    const LivePhotoOutput output = m_state.output;
    const double frameTime = m_state.frameTime;
    // `m_state.durations` follows the current selection while `items` is the run's own list, so a
    // lookup can miss; 0.1 s then takes its place.
    const double duration = m_state.durations.value(item.pairedVideoPath, 0.1);
    QPointer<LivePhotoToolModel> self(this);
    // Each step ends on the application: an output made after the screen closed is still
    // recorded, as each Live Photo is, on its own and without a review count; the run then stops.
    // Recorded off the GUI thread; a refused record ends the run saying the file is saved but
    // not in Recent Items.
    ToolRun::Options options;
    options.toolID = toolID;
    options.countsTowardsReview = false;
    ToolRun::start(
        qApp, m_environment, std::move(options),
        [item, output, duration, frameTime, exporter](const ToolRun::Context& context) {
            const QString made = exportOne(item, output, duration, frameTime, exporter, context.cancel());
            // Registers the file with the run, which is what gets each Live Photo recorded
            // separately.
            context.addOutput(made);
            return made;
        },
        [self, items, index, outputs, exporter](const ToolRun::Outcome<QString>& outcome) {
            const std::optional<ProcessingError> error = outcome.error;
            QStringList recorded = outputs;
            if (outcome.result)
                recorded.append(*outcome.result);
            // The model may have been destroyed during the run; without it there is nothing to
            // update and no further step is started.
            if (!self)
                return;
            // The first error stops the chain, and the items after this one are not tried.
            if (error) {
                self->endRun(error);
                return;
            }
            self->exportStep(items, index + 1, recorded, exporter);
        });
}

// The common end of a run, successful or not. Without an error it leaves `m_state.error` alone and
// does not clear an earlier one.
void LivePhotoToolModel::endRun(std::optional<ProcessingError> error)
{
    if (error)
        m_state.error = error;
    m_state.isExporting = false;
    changed();
}

void LivePhotoToolModel::dismissError()
{
    clear(m_state.error);
}

double LivePhotoToolModel::firstDuration() const
{
    // `first()` must not be called on an empty list.
    if (m_state.components.isEmpty())
        return 0;
    return m_state.durations.value(m_state.components.first().pairedVideoPath, 0);
}

// The limit comes from the first Live Photo alone and never falls below 0.1: nothing loaded gives
// 0.1, a first movie of 2.4 s gives 2.4.
double LivePhotoToolModel::frameTimeLimit() const
{
    return std::max(0.1, firstDuration());
}

QString LivePhotoToolModel::format(double seconds)
{
    // Cuts the fraction off and does not round: 75.9 becomes 75 and is shown as "1:15".
    const double whole = std::trunc(seconds);
    // Converting a double outside the integer's range is undefined, so infinite, NaN and huge
    // values become 0 and show "0:00". The bound lies just under the largest qint64, about
    // 9.22e18.
    const qint64 t = std::isfinite(whole) && std::abs(whole) < 9.2e18 ? qint64(whole) : 0;
    // Minutes are not carried into hours: 3661 s gives "61:01".
    return QString::asprintf("%lld:%02lld", t / 60, t % 60);
}

QString LivePhotoToolModel::pickerTitle() const
{
    return AppLocalization::string(m_state.components.isEmpty() ? QStringLiteral("选择实况照片")
                                                                : QStringLiteral("更换实况照片"));
}

QString LivePhotoToolModel::actionTitle() const
{
    // Tested first, so the label tells of the running export whichever output is selected.
    if (m_state.isExporting)
        return AppLocalization::string(QStringLiteral("正在导出…"));
    return AppLocalization::format(QStringLiteral("live-photo.batch-export.format"),
                                   {LivePhotoOutputs::title(m_state.output)});
}

QString LivePhotoToolModel::loadedCountText() const
{
    // The count is passed twice, first to choose between the singular and the general text, then
    // as the number to insert.
    return AppLocalization::formatCount(int(m_state.components.size()), L10N_KEY("live-photo.loaded-count.one.format"),
                                        L10N_KEY("live-photo.loaded-count.format"), {int(m_state.components.size())});
}

// Adds stills and movies as they lie in the output folder, independent of the chosen output. A
// size that could not be read is stored as 0 and adds nothing.
QString LivePhotoToolModel::sourceSizeText() const
{
    LivePhotoExportItem total;
    for (const LivePhotoComponents& c : m_state.components)
        total.bytes += LivePhotoExportItem{c.stillBytes + c.videoBytes}.bytes;
    return AppLocalization::format(QStringLiteral("live-photo.source-size.format"),
                                   {ByteCountFormatter::fileString(total.bytes)});
}

// Adds up durations and the size estimates for the selected output, so the text changes with
// `m_state.output`. Items without a preview are left out of all figures.
QString LivePhotoToolModel::summaryText() const
{
    const LivePhotoExportFormat format = LivePhotoOutputs::estimateFormat(m_state.output);
    qint64 estimate = 0;
    double duration = 0;
    double widest = 0;
    double tallest = 0;
    for (const LivePhotoComponents& c : m_state.components) {
        const auto it = m_state.previews.constFind(c.pairedVideoPath);
        if (it == m_state.previews.constEnd())
            continue;
        estimate += it->estimatedBytes(format);
        duration += it->duration;
        // Taken separately: the widest and the tallest may be different Live Photos.
        widest = std::max(widest, it->dimensions.width());
        // A 1920x1080 and a 1080x1920 movie together give 1920 by 1920.
        tallest = std::max(tallest, it->dimensions.height());
    }
    // The class name is needed in the call below, because the local variable `format` hides the
    // member function.
    return AppLocalization::format(
        QStringLiteral("live-photo.summary.format"),
        {LivePhotoToolModel::format(duration), int(widest), int(tallest), ByteCountFormatter::fileString(estimate)});
}

QStringList LivePhotoToolModel::itemLines() const
{
    const LivePhotoExportFormat format = LivePhotoOutputs::estimateFormat(m_state.output);
    QStringList lines;
    for (int i = 0; i < m_state.components.size(); ++i) {
        const auto it = m_state.previews.constFind(m_state.components[i].pairedVideoPath);
        if (it == m_state.previews.constEnd())
            continue;
        // The number is the position in the selection, not in the list of lines: if the second of
        // three has no preview, the lines are numbered 1 and 3.
        lines << AppLocalization::format(QStringLiteral("live-photo.item-summary.format"),
                                         {i + 1, LivePhotoToolModel::format(it->duration), int(it->dimensions.width()),
                                          int(it->dimensions.height()),
                                          ByteCountFormatter::fileString(it->estimatedBytes(format))});
    }
    return lines;
}

// Shows whole seconds only, so a frame time of 1.8 s reads "0:01" while the export uses the exact
// value.
QString LivePhotoToolModel::frameTimeText() const
{
    return AppLocalization::format(QStringLiteral("live-photo.frame-time.format"), {format(m_state.frameTime)});
}

// Counts the files of the last completed run; `publish` empties that list when a new selection
// arrives.
QString LivePhotoToolModel::resultTitle() const
{
    return AppLocalization::formatCount(int(m_state.resultPaths.size()), L10N_KEY("live-photo.result-count.one.format"),
                                        L10N_KEY("live-photo.result-count.format"), {int(m_state.resultPaths.size())});
}
