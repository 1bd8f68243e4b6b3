/*
 * Keeps the state of a split or merge job and runs it through FileSplitterService. Picks, tab and
 * size changes edit m_state on the GUI thread and then call changed(). executeSplit() and
 * executeMerge() check that there is input and no running job, then share start(), which copies
 * the inputs, hands the work to ToolRun and takes progress and outcome back into m_state. The byte
 * sizes noted when files are picked travel with the job, so the service can compare them with what
 * it finds. m_state.isProcessing spans the whole run and gates new runs, late progress and
 * cancel().
 */
#include "Features/Conversion/FileSplitterMergerModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ToolRun.h"
#include "Features/Conversion/FileSplitterService.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/ProgressPercent.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

QString FileSplitterMergerModel::rawValue(ActionTab tab)
{
    return tab == ActionTab::Split ? QStringLiteral("split") : QStringLiteral("merge");
}

QString FileSplitterMergerModel::titleKey(ActionTab tab)
{
    return tab == ActionTab::Split ? QStringLiteral("file-tools.切分大文件") : QStringLiteral("file-tools.合并分卷");
}

const QList<FileSplitterMergerModel::ActionTab>& FileSplitterMergerModel::allTabs()
{
    static const QList<ActionTab> tabs = {ActionTab::Split, ActionTab::Merge};
    return tabs;
}

const QList<FileSplitterMergerModel::PresetSize>& FileSplitterMergerModel::allPresets()
{
    static const QList<PresetSize> presets = {PresetSize::MB10, PresetSize::MB25, PresetSize::MB50, PresetSize::MB100,
                                              PresetSize::Custom};
    return presets;
}

// The enum has a fixed qint64 base, so casting any number is valid; the list lookup then rejects
// values that are no preset. 26214400 gives MB25, 0 gives Custom and 26214401 gives nullopt.
std::optional<FileSplitterMergerModel::PresetSize> FileSplitterMergerModel::presetFromRawValue(qint64 raw)
{
    // A preset's raw value is the value of its enumerator.
    const auto preset = PresetSize(raw);
    if (allPresets().contains(preset))
        return preset;
    return std::nullopt;
}

QString FileSplitterMergerModel::presetTitle(PresetSize preset)
{
    switch (preset) {
    case PresetSize::MB10:
        return QStringLiteral("10 MB");
    case PresetSize::MB25:
        return AppLocalization::string(QStringLiteral("file-tools.25 MB (邮件推荐)"));
    case PresetSize::MB50:
        return QStringLiteral("50 MB");
    case PresetSize::MB100:
        return AppLocalization::string(QStringLiteral("file-tools.100 MB (微信上限)"));
    case PresetSize::Custom:
        return AppLocalization::string(QStringLiteral("file-tools.自定义大小"));
    }
    return {};
}

FileSplitterMergerModel::FileSplitterMergerModel(Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment))
{
}

FileSplitterMergerModel::~FileSplitterMergerModel() = default;

void FileSplitterMergerModel::setTab(ActionTab tab)
{
    // Choosing the current tab again returns early, so the results on screen are kept; a real
    // switch drops both.
    if (m_state.tab == tab)
        return;
    m_state.tab = tab;
    m_state.splitResults.clear();
    m_state.mergedResult.reset();
    changed();
}

void FileSplitterMergerModel::pickSplitSource(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // A split takes one file; further paths, such as those of a drop with several files, are
    // ignored.
    m_state.splitSource = paths.first();
    m_state.splitResults.clear();
    rememberPickedSizes({paths.first()});
    changed();
}

void FileSplitterMergerModel::pickMergeSources(const QStringList& paths)
{
    m_state.mergeSources = paths;
    m_state.mergedResult.reset();
    rememberPickedSizes(paths);
    changed();
}

void FileSplitterMergerModel::rememberPickedSizes(const QStringList& paths)
{
    for (const QString& path : paths) {
        // A path that is no regular file loses any size noted by an earlier pick, so a run is not
        // held to an outdated number.
        const QFileInfo info(path);
        if (info.isFile())
            m_pickedSizes.insert(path, info.size());
        else
            m_pickedSizes.remove(path);
    }
}

void FileSplitterMergerModel::pickFailed()
{
    m_state.error = ProcessingError::unreadableFile(QString());
    changed();
}

// Turns typed digits into bytes. "25" gives 26214400, "0" is raised to one MiB, and "abc" or "1.5"
// do not match the pattern and give 20 MiB.
qint64 FileSplitterMergerModel::partSizeFromCustomText(const QString& text)
{
    constexpr qint64 mebibyte = 1 << 20;
    constexpr qint64 fallback = 20 * mebibyte;
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return fallback;
    // The sign is tested before the digits are read, so a negative number of any length gives one
    // MiB and does not reach the overflow branch.
    if (match.captured(1) == u'-')
        return mebibyte;
    bool fits = false;
    const qint64 number = match.captured(2).toLongLong(&fits);
    // Past the range of a byte count the part simply holds the whole file.
    if (!fits || number > std::numeric_limits<qint64>::max() / mebibyte)
        return std::numeric_limits<qint64>::max();
    return std::max<qint64>(number, 1) * mebibyte;
}

qint64 FileSplitterMergerModel::effectivePartSizeBytes() const
{
    // A preset's enumerator is its byte count; Custom is 0 and must not get past this line as a
    // size.
    if (m_state.selectedPreset != PresetSize::Custom)
        return qint64(m_state.selectedPreset);
    if (m_state.customMBText.isEmpty())
        return 20 << 20;
    return partSizeFromCustomText(m_state.customMBText);
}

qint64 FileSplitterMergerModel::estimatedPartCount() const
{
    // No source, or a negative size, counts as 0 bytes, which the last line still turns into one
    // part.
    const qint64 size =
        m_state.splitSource ? std::max<qint64>(ByteCountFormatter::fileSize(*m_state.splitSource), 0) : 0;
    const qint64 part = std::max<qint64>(effectivePartSizeBytes(), 1024);
    // Rounds up by adding one for a remainder: 60 MiB in 25 MiB parts is 2 full parts and 10 MiB
    // left, so 3. Adding part - 1 to the size before dividing would overflow when part is the
    // largest qint64.
    return std::max<qint64>(1, size / part + (size % part != 0 ? 1 : 0));
}

QString FileSplitterMergerModel::estimateText() const
{
    const qint64 parts = estimatedPartCount();
    return AppLocalization::formatCount(
        parts, QStringLiteral("file-tools.split.estimate.one"), QStringLiteral("file-tools.split.estimate"),
        {parts, m_state.splitSource ? QFileInfo(*m_state.splitSource).fileName() : QString()});
}

QStringList FileSplitterMergerModel::displayedMergeSources() const
{
    QStringList sorted = m_state.mergeSources;
    // Names compare by character code, so "x.10" comes before "x.2". The stable sort keeps parts
    // with equal names from different folders in picking order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return sorted;
}

QString FileSplitterMergerModel::progressTitle() const
{
    return AppLocalization::format(m_state.tab == ActionTab::Split ? QStringLiteral("file-tools.split.progress")
                                                                   : QStringLiteral("file-tools.merge.progress"),
                                   {m_state.currentPartIndex, m_state.totalPartsCount});
}

QString FileSplitterMergerModel::percentText() const
{
    return ProgressPercent::text(m_state.progressValue);
}

void FileSplitterMergerModel::executeSplit()
{
    if (!m_state.splitSource || m_state.isProcessing)
        return;
    start(true);
}

void FileSplitterMergerModel::executeMerge()
{
    if (m_state.mergeSources.isEmpty() || m_state.isProcessing)
        return;
    start(false);
}

void FileSplitterMergerModel::start(bool split)
{
    m_state.isProcessing = true;
    m_state.progressValue = 0;
    m_state.currentPartIndex = 1;
    if (!split)
        m_state.totalPartsCount = m_state.mergeSources.size();
    // Each run gets a new token, so a cancel of the previous run does not carry over to this one.
    m_cancel = CancellationToken();
    changed();
    // The job works on copies taken here. It runs off the GUI thread, and the user may pick other
    // files or change the size meanwhile.
    const QString source = m_state.splitSource.value_or(QString());
    const qint64 partSize = effectivePartSizeBytes();
    const QStringList parts = m_state.mergeSources;
    const QHash<QString, qint64> pickedSizes = m_pickedSizes;

    QPointer<FileSplitterMergerModel> self(this);
    // Called from the job, so it only posts to the GUI thread. The receiver is qApp because the
    // model may be gone by then; self is looked at only inside the posted call, on the thread the
    // model lives on.
    const auto progress = [self](double fraction, qint64 part, qint64 count) {
        QMetaObject::invokeMethod(
            qApp,
            [self, fraction, part, count] {
                // A report still queued when the run has ended is dropped, so it cannot overwrite
                // the finished state.
                if (!self || !self->m_state.isProcessing)
                    return;
                self->m_state.progressValue = fraction;
                self->m_state.currentPartIndex = part;
                self->m_state.totalPartsCount = count;
                self->changed();
            },
            Qt::QueuedConnection);
    };
    ToolRun::Options options;
    options.toolID = toolID;
    options.cancel = m_cancel;
    // The outputs stay on screen when the history refuses them; the review count waits.
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    options.cancelAfterWorkDiscards = false;
    ToolRun::start(
        this, m_environment, std::move(options),
        [split, source, partSize, parts, pickedSizes, progress](const ToolRun::Context& context) {
            const FileSplitterService service(context.exporter());
            // A split needs the size of its one source, passed as nullopt if none was noted; a
            // merge gets the whole map and its parts in picking order, not in the sorted display
            // order.
            const auto picked = pickedSizes.constFind(source);
            const QStringList outputs =
                split ? service.splitFile(source, partSize, progress, context.cancel(),
                                          picked != pickedSizes.constEnd() ? std::optional(*picked) : std::nullopt)
                      : QStringList{service.mergeParts(parts, progress, context.cancel(), pickedSizes)};
            context.addOutputs(outputs);
            return outputs;
        },
        [this, split](ToolRun::Outcome<QStringList> outcome) {
            m_state.isProcessing = false;
            if (outcome.error)
                m_state.error = outcome.error;
            if (outcome.result && !outcome.result->isEmpty()) {
                // The captured flag decides where the outputs go, not the current tab, which may
                // have changed during the run.
                if (split)
                    m_state.splitResults = *outcome.result;
                else
                    m_state.mergedResult = outcome.result->first();
            }
            changed();
        });
}

void FileSplitterMergerModel::cancel()
{
    // Only signals the token. isProcessing stays true until the outcome callback runs, so no
    // second job can start while this one is winding down.
    if (m_state.isProcessing)
        m_cancel.cancel();
}
