/*
 * Holds the batch-rename state and turns each user action into a state change followed by
 * changed(). Previews and clash checks recompute the names through the same service function the
 * run uses, so what is shown and what is written cannot drift apart. rename() checks the whole
 * batch first, then starts a run whose completion callback puts results or an error back into the
 * state.
 */
#include "Features/Conversion/BatchRenameModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/NaturalOrder.h"
#include "Core/Services/ToolRun.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

BatchRenameModel::BatchRenameModel(Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment))
{
    // The suggested word of new names, in the reader's language.
    m_state.config.prefix = AppLocalization::string(m_state.config.prefix);
}

void BatchRenameModel::setPaths(const QStringList& paths)
{
    // An empty pick changes nothing; emptying the list goes through clearAll() or removePath().
    if (paths.isEmpty())
        return;
    m_state.paths = paths;
    m_state.results.clear();
    changed();
}

void BatchRenameModel::sortByName(bool ascending)
{
    // In sequence mode the list order decides the numbers, so sorting changes which file gets
    // which name.
    NaturalOrder::sortPathsByFileName(m_state.paths, ascending);
    changed();
}

void BatchRenameModel::removePath(const QString& path)
{
    // Every entry with this path goes, so a file listed twice disappears in one step.
    m_state.paths.removeAll(path);
    if (m_state.paths.isEmpty())
        m_state.results.clear();
    changed();
}

void BatchRenameModel::clearAll()
{
    m_state.paths.clear();
    m_state.results.clear();
    changed();
}

void BatchRenameModel::toggleFileList()
{
    m_state.isFileListExpanded = !m_state.isFileListExpanded;
    changed();
}

void BatchRenameModel::setMode(BatchRenameMode mode)
{
    updateConfig([mode](BatchRenameConfiguration& config) { config.mode = mode; });
}

void BatchRenameModel::updateConfig(const std::function<void(BatchRenameConfiguration&)>& change)
{
    // Comparing the edited copy with the current settings means an edit that changes nothing
    // causes no notification.
    BatchRenameConfiguration config = m_state.config;
    change(config);
    if (config == m_state.config)
        return;
    m_state.config = config;
    changed();
}

void BatchRenameModel::setStartAtText(const QString& text)
{
    // The text is kept even when it is no valid start, so typing is not overwritten. "12" sets the
    // start to 12; "0", "abc" or a number beyond 64 bits leaves the earlier start in force.
    m_state.startAtText = text;
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 value = integer.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (ok && value >= 1)
        m_state.config.startAt = value;
    changed();
}

QStringList BatchRenameModel::namePreview() const
{
    if (m_state.paths.isEmpty())
        return {};
    try {
        // Only the first four paths are named here, so a start number close to the 64-bit limit
        // can still preview while allNames() finds the whole batch out of range.
        return BatchRenameService::previewNames(m_state.paths.mid(0, previewCount), m_state.config);
    } catch (const ProcessingError&) {
        return {};
    }
}

QStringList BatchRenameModel::allNames() const
{
    if (m_state.paths.isEmpty())
        return {};
    try {
        return BatchRenameService::previewNames(m_state.paths, m_state.config);
    } catch (const ProcessingError&) {
        return {};
    }
}

QList<bool> BatchRenameModel::previewClashes() const
{
    // Names are compared across the whole batch and the flags cut to the previewed rows
    // afterwards, so a clash between the first and the tenth file still marks the first.
    const QStringList names = allNames();
    const QList<qsizetype> clashing = BatchRenameService::clashes(names);
    QList<bool> flags;
    for (qsizetype i = 0; i < std::min<qsizetype>(names.size(), previewCount); ++i)
        flags.append(clashing.at(i) >= 0 || !BatchRenameService::isUsableName(names.at(i)));
    return flags;
}

QString BatchRenameModel::clashMessage() const
{
    const QStringList names = allNames();
    const QList<qsizetype> clashing = BatchRenameService::clashes(names);
    const auto fileName = [this](qsizetype i) { return QFileInfo(m_state.paths.at(i)).fileName(); };
    // For the names a, a, b, b the clash positions are 1, 0, 3, 2: four files are counted and the
    // message names the first pair. An unusable name returns at once, even after a clash was
    // found.
    qint64 clashingFiles = 0;
    qsizetype first = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!BatchRenameService::isUsableName(names.at(i)))
            return AppLocalization::format(QStringLiteral("batch-rename.unusable-name.format"),
                                           {names.at(i), fileName(i)});
        if (clashing.at(i) >= 0) {
            ++clashingFiles;
            if (first < 0)
                first = i;
        }
    }
    if (first < 0)
        return {};
    return AppLocalization::format(QStringLiteral("batch-rename.clash-summary.format"),
                                   {fileName(first), fileName(clashing.at(first)), names.at(first), clashingFiles});
}

void BatchRenameModel::rename()
{
    if (m_state.paths.isEmpty() || m_state.isProcessing)
        return;
    // A batch whose names clash is refused here, with the same words the service would use.
    if (const QString clash = clashMessage(); !clash.isEmpty()) {
        m_state.error = ProcessingError::unreadableFile(m_state.paths.first()).withReason(clash);
        changed();
        return;
    }
    m_state.isProcessing = true;
    m_state.progress = 0;
    changed();
    ToolRun::Options options = ToolRun::freshOptions(toolID, m_runCancel);
    // The copies stay on screen when the history refuses them; the review count waits.
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    // Cancel is looked at within each copy, and a cancel that comes after the last copy still
    // takes the batch back: a cancelled run leaves nothing.
    options.onProgress = ToolRun::shareProgress(m_state.progress, m_state.isProcessing, [this] { changed(); });
    // Paths and settings are captured by value, so changes made on screen during the run do not
    // reach it.
    ToolRun::start(
        this, m_environment, std::move(options),
        [paths = m_state.paths, config = m_state.config](const ToolRun::Context& context) {
            const QStringList copies =
                BatchRenameService(context.exporter())
                    .rename(paths, config, context.cancel(),
                            [&context](qint64 done, qint64 total) { context.progress(done, total); });
            context.addOutputs(copies);
            return copies;
        },
        [this](ToolRun::Outcome<QStringList> outcome) {
            // The busy flag drops for every outcome; one with neither error nor result leaves the
            // earlier results as they were.
            m_state.isProcessing = false;
            m_state.progress = 0;
            if (outcome.error)
                m_state.error = outcome.error;
            else if (outcome.result)
                m_state.results = *outcome.result;
            changed();
        });
}

void BatchRenameModel::cancel()
{
    // This only asks the run to stop; isProcessing stays set until the completion callback
    // arrives.
    if (m_state.isProcessing)
        m_runCancel.cancel();
}
