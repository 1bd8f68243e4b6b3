/*
 * Holds the state behind a ZIP screen and drives its two background jobs. A pick goes through
 * importFiles, which copies the files on a worker, and finishImport, which puts the copies into
 * m_state; process then hands snapshots of that state to ArchiveService and takes the outcome back
 * in a callback. Workers touch only what they captured, while m_state is written by the methods
 * and the completion callbacks. Methods that alter m_state directly end with changed(), and the
 * text getters derive their answers from the current state on each call.
 */
#include "Features/Conversion/ArchiveModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Shared/ByteCountFormatter.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

// What the copying worker hands to finishImport. copies and names are filled in step, so the same
// index means the same file; when error is set, copies is empty and names must not be used.
struct ArchiveModel::ImportOutcome {
    QStringList copies;
    QStringList names;
    std::optional<ProcessingError> error;
};

// What a run hands back to its callback. summary is filled for an extraction only; a packed
// archive needs just its path.
struct ArchiveModel::RunResult {
    QString path;
    std::optional<ArchiveResultSummary> summary;
};

QString ArchiveModes::rawValue(ArchiveMode mode)
{
    return mode == ArchiveMode::Zip ? L10N_VERBATIM("压缩") : L10N_VERBATIM("解压");
}

QString ArchiveModes::titleKey(ArchiveMode mode)
{
    return mode == ArchiveMode::Zip ? L10N_KEY("zip-tool.mode.compress") : L10N_KEY("zip-tool.mode.extract");
}

// Gives the modes in a fixed order, Zip first. The list is a function-local static, so the
// returned reference stays valid after the call.
const QList<ArchiveMode>& ArchiveModes::allCases()
{
    static const QList<ArchiveMode> cases = {ArchiveMode::Zip, ArchiveMode::Unzip};
    return cases;
}

// m_import is built from m_environment.workingRoot, after the parameter has been moved into the
// member. That works because m_environment is declared before m_import in the class; swapping the
// declarations would read an unbuilt member.
ArchiveModel::ArchiveModel(Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment)), m_import(m_environment.workingRoot)
{
    // The suggested archive name, in the reader's language.
    m_state.archiveName = AppLocalization::string(m_state.archiveName);
}

ArchiveModel::~ArchiveModel() = default;

QString ArchiveModel::workingFolderPath() const
{
    return m_import.folderPath();
}

// Forgets the result in memory and leaves the file or folder on disk alone. It does not announce
// the change, so each caller must call changed() afterwards.
void ArchiveModel::resetResult()
{
    m_state.resultPath.reset();
    m_state.extractedSummary.reset();
}

// Switching the mode drops inputs and result, since files picked for packing are not a ZIP to
// extract and the other way round. The archive name and any error stay. Choosing the current mode
// again does nothing, so it cannot wipe a pick.
void ArchiveModel::setMode(ArchiveMode mode)
{
    if (m_state.mode == mode)
        return;
    m_state.mode = mode;
    m_state.inputs.clear();
    m_state.inputNames.clear();
    resetResult();
    changed();
}

void ArchiveModel::clearAll()
{
    m_state.inputs.clear();
    m_state.inputNames.clear();
    resetResult();
    changed();
}

void ArchiveModel::removeInput(const QString& path)
{
    // Walks backwards so that a removal does not shift the entries still to be visited. Removing
    // "a" from [a, b, a] takes index 2, then index 0, and leaves [b]; the name at the same index
    // goes too, which keeps both lists aligned.
    for (qsizetype i = m_state.inputs.size() - 1; i >= 0; --i)
        if (m_state.inputs.at(i) == path) {
            m_state.inputs.removeAt(i);
            if (i < m_state.inputNames.size())
                m_state.inputNames.removeAt(i);
        }
    if (m_state.inputs.isEmpty())
        resetResult();
    changed();
}

// A pick is ignored during a run but accepted while an earlier one is still loading. The worker
// captures the paths by value and never reads m_state; it stops at the first refused file, so a
// pick is taken whole or not at all.
void ArchiveModel::importFiles(const QStringList& paths)
{
    if (paths.isEmpty() || m_state.isProcessing)
        return;
    const bool started = m_import.startMany<ImportOutcome>(
        this,
        [paths](const WorkingCopyFolder& folder) {
            ImportOutcome outcome;
            for (const QString& path : paths) {
                const QFileInfo info(path);
                if (!info.isFile() || !info.isReadable()) {
                    outcome.error = ProcessingError::unreadableFile(path);
                    break;
                }
                if (info.suffix().isEmpty()) {
                    outcome.error = ProcessingError::unableToWrite();
                    break;
                }
                // Only the last suffix is split off: "photo.tar.gz" gives the base "photo.tar" and
                // the suffix "gz". The picked name itself is kept in outcome.names, because the
                // copy carries a prefix.
                QString base = info.completeBaseName();
                base.replace(u'/', u'-');
                // Read in steps and held to the size it had when the copy began: a file cut
                // meanwhile is refused by name, never packed half.
                std::optional<ProcessingError> why;
                const QString copy = folder.copyIn(path, QStringLiteral("archive-input-") + base, info.suffix(), &why);
                if (copy.isEmpty()) {
                    // A reason given by the copy step is more exact and is passed on; without one
                    // the error still names the file.
                    outcome.error = why && !why->reason().isEmpty() ? *why : ProcessingError::unreadableFile(path);
                    break;
                }
                outcome.copies.append(copy);
                outcome.names.append(info.fileName());
            }
            if (outcome.error) {
                // A refused pick changes nothing, so its copies are nobody's.
                for (const QString& copy : std::as_const(outcome.copies))
                    QFile::remove(copy);
                outcome.copies.clear();
            }
            return outcome;
        },
        [this](const ImportOutcome& outcome) { finishImport(outcome); });
    if (!started) {
        m_state.error = ProcessingError::unableToWrite();
        changed();
        return;
    }
    // Set after startMany has returned, which relies on the completion callback arriving later and
    // not from inside that call; otherwise isLoading would stay true and process() would refuse
    // every run.
    m_state.isLoading = true;
    changed();
}

// A failed pick sets only the error, and the earlier inputs and result stay usable. A successful
// one replaces the inputs instead of adding to them, and drops the result that belonged to the old
// ones.
void ArchiveModel::finishImport(const ImportOutcome& outcome)
{
    m_state.isLoading = false;
    if (outcome.error) {
        m_state.error = outcome.error;
    } else {
        m_state.error.reset();
        m_state.inputs = outcome.copies;
        m_state.inputNames = outcome.names;
        resetResult();
    }
    changed();
}

void ArchiveModel::process()
{
    if (m_state.inputs.isEmpty() || m_state.isProcessing || m_state.isLoading)
        return;
    // The run works on copies of these values, because mode, name and inputs can still change on
    // the GUI thread while the worker is busy.
    const ArchiveMode mode = m_state.mode;
    const QStringList inputs = m_state.inputs;
    const QStringList names = m_state.inputNames;
    const QString name = m_state.archiveName;
    m_state.isProcessing = true;
    m_state.progress = 0;
    changed();

    ToolRun::Options options = ToolRun::freshOptions(toolID, m_runCancel);
    // The inputs are working copies inside this folder, so the run has to carry it for as long as
    // it reads them.
    options.hold = m_import.folder();
    // The result stays on screen when the history refuses it; the review count waits.
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    options.cancelAfterWorkDiscards = false;
    options.onProgress = ToolRun::shareProgress(m_state.progress, m_state.isProcessing, [this] { changed(); });
    ToolRun::start(
        this, m_environment, std::move(options),
        [mode, inputs, names, name](const ToolRun::Context& context) {
            // The service speaks in shares; the run counts in steps of a millionth.
            constexpr qint64 steps = 1'000'000;
            // A share of 0.25 is reported as 250000 of 1000000 steps.
            const auto progress = [&context](double share) {
                context.progress(qint64(std::lround(share * steps)), steps);
            };
            RunResult result;
            // Only FileSystemError is translated here. A ProcessingError or a cancellation passes
            // through unchanged, and addOutput below is reached only when the service returned a
            // path.
            try {
                const ArchiveService service(context.exporter());
                if (mode == ArchiveMode::Unzip) {
                    // An extraction takes the first input only; further inputs are not looked at.
                    result.path = service.extract(inputs.first(), context.cancel(), progress, names.value(0));
                    result.summary = ArchiveResultSummary::extractedFolder(result.path);
                } else {
                    result.path = service.zip(inputs, name, context.cancel(), progress, names);
                }
            } catch (const FileSystemError& e) {
                // The system's own words: a full disk, a folder that cannot be made.
                throw ProcessingError::unableToWrite().withReason(
                    AppLocalization::format(QStringLiteral("error.unable-to-write.reason.format"), {e.message()}));
            }
            context.addOutput(result.path);
            return result;
        },
        [this, mode](ToolRun::Outcome<RunResult> outcome) {
            m_state.isProcessing = false;
            m_state.progress = 0;
            if (outcome.error)
                m_state.error = outcome.error;
            // A result that arrives after the mode was switched is not shown, since the titles and
            // the description are chosen by the current mode. The comparison uses the mode
            // captured at the start.
            if (outcome.result && mode == m_state.mode) {
                m_state.resultPath = outcome.result->path;
                m_state.extractedSummary = outcome.result->summary;
            }
            changed();
        });
}

// Only asks the run to stop. isProcessing stays true until the run's callback reports back, so a
// new run cannot start in between.
void ArchiveModel::cancel()
{
    if (m_state.isProcessing)
        m_runCancel.cancel();
}

// Asks the disk for each size on every call, so the total follows the files as they are now.
qint64 ArchiveModel::inputByteCount() const
{
    qint64 total = 0;
    for (const QString& path : m_state.inputs)
        total += ByteCountFormatter::fileSize(path);
    return total;
}

// The literals here and in the getters below are lookup keys for AppLocalization::string, so
// editing one changes which text is found.
QString ArchiveModel::pickerTitle() const
{
    if (!m_state.inputs.isEmpty())
        return AppLocalization::string(QStringLiteral("重新选择"));
    return AppLocalization::string(m_state.mode == ArchiveMode::Unzip ? QStringLiteral("选择 ZIP 文件")
                                                                      : QStringLiteral("选择要压缩的文件"));
}

QString ArchiveModel::pickerSubtitle() const
{
    return AppLocalization::string(m_state.mode == ArchiveMode::Unzip ? QStringLiteral("解压到新的结果文件夹")
                                                                      : QStringLiteral("支持多选；将创建新压缩包"));
}

QString ArchiveModel::actionTitle() const
{
    if (m_state.isProcessing)
        return AppLocalization::string(QStringLiteral("正在处理…"));
    return AppLocalization::string(m_state.mode == ArchiveMode::Unzip ? QStringLiteral("解压 ZIP")
                                                                      : QStringLiteral("创建 ZIP"));
}

QString ArchiveModel::actionSymbol() const
{
    return m_state.mode == ArchiveMode::Unzip ? QStringLiteral("arrow.down.doc") : QStringLiteral("archivebox.fill");
}

QString ArchiveModel::resultTitle() const
{
    return AppLocalization::string(m_state.mode == ArchiveMode::Unzip ? QStringLiteral("archive.extracted")
                                                                      : QStringLiteral("archive.zip-created"));
}

// Empty without a result. An extraction is described by its summary, with at most three file
// types, or by the folder name alone when there is no summary; a packed archive is compared with
// its inputs.
QString ArchiveModel::resultDescription() const
{
    if (!m_state.resultPath)
        return {};
    const QString path = *m_state.resultPath;
    if (m_state.mode == ArchiveMode::Unzip) {
        if (const auto& summary = m_state.extractedSummary)
            return AppLocalization::formatCount(
                summary->fileCount, QStringLiteral("archive.extracted-summary.one.format"),
                QStringLiteral("archive.extracted-summary.format"),
                {qlonglong(summary->fileCount), ByteCountFormatter::fileString(summary->totalByteCount),
                 summary->fileTypes.mid(0, 3).join(QStringLiteral("、"))});
        return AppLocalization::format(QStringLiteral("archive.extracted-folder.format"), {QFileInfo(path).fileName()});
    }
    const qint64 archiveBytes = ByteCountFormatter::fileSize(path);
    const qint64 inputBytes = inputByteCount();
    if (archiveBytes >= inputBytes)
        return AppLocalization::format(QStringLiteral("archive.zip-not-reduced.format"),
                                       {QFileInfo(path).fileName(), ByteCountFormatter::fileString(inputBytes),
                                        ByteCountFormatter::fileString(archiveBytes)});
    // Reached only when the archive is smaller than the inputs, so for real file sizes the divisor
    // is above zero. 1000 bytes packed into 750 give 25; 1000 into 996 round to 0.
    const int saved = int(std::lround(double(inputBytes - archiveBytes) / double(inputBytes) * 100.0));
    return AppLocalization::format(QStringLiteral("archive.zip-reduced.format"),
                                   {QFileInfo(path).fileName(), ByteCountFormatter::fileString(inputBytes),
                                    ByteCountFormatter::fileString(archiveBytes), saved});
}

// Compares the lower-cased suffix, so "IMG.JPG" gets "photo". A suffix that is not in the table,
// or none at all, gets "doc".
QString ArchiveModel::fileIcon(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    static const QList<std::pair<QStringList, QString>> table = {
        {{"jpg", "jpeg", "png", "heic", "gif"}, QStringLiteral("photo")},
        {{"pdf"}, QStringLiteral("doc.richtext")},
        {{"mp4", "mov", "m4v"}, QStringLiteral("film")},
        {{"mp3", "m4a", "wav"}, QStringLiteral("waveform")},
        {{"zip"}, QStringLiteral("archivebox")},
    };
    for (const auto& [extensions, symbol] : table)
        if (extensions.contains(extension))
            return symbol;
    return QStringLiteral("doc");
}

QString ArchiveModel::fileSizeText(const QString& path)
{
    return ByteCountFormatter::fileString(ByteCountFormatter::fileSize(path));
}
