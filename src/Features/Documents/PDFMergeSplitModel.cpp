/*
 * Holds the state behind merging several PDFs or splitting one, and starts the background jobs
 * that import, process and pack them. Picked files are first copied into a working folder, and
 * merges and splits read those copies. Three counters guard against late answers: a job remembers
 * the import, input or result generation it began with, and its completion compares that number
 * before it touches the lists or results. Setters change the state first and call changed() last.
 * The file paths, page counts and names are parallel lists and have to be edited together.
 */
#include "Features/Documents/PDFMergeSplitModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Services/PickedFile.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Core/Services/ArchiveService.h"
#include "Features/Documents/PDFService.h"
#include "Core/Models/StateField.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <utility>

// What the import job hands back to finishImport(). The three lists run in parallel, one entry per
// file accepted; requested counts the files picked, so the difference is what failed. An error can
// come along with accepted files: three picked and one locked gives requested 3, two copies and
// the error.
struct PDFMergeSplitModel::ImportOutcome {
    QStringList copies;
    QList<qint64> pageCounts;
    QStringList names;
    int requested = 0;
    std::optional<ProcessingError> error;
};

QString PDFMergeSplitModes::rawValue(PDFMergeSplitMode mode)
{
    return mode == PDFMergeSplitMode::Merge ? QStringLiteral("合并") : QStringLiteral("拆分");
}

const QList<PDFMergeSplitMode>& PDFMergeSplitModes::allCases()
{
    // Built on first use and kept, so the returned reference stays valid.
    static const QList<PDFMergeSplitMode> cases = {PDFMergeSplitMode::Merge, PDFMergeSplitMode::Split};
    return cases;
}

// m_copies reads the root from the member, because the parameter has been moved from by then. This
// relies on m_environment being declared ahead of m_copies, since members are initialised in order
// of declaration.
PDFMergeSplitModel::PDFMergeSplitModel(Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment)), m_copies(m_environment.workingRoot)
{
}

PDFMergeSplitModel::~PDFMergeSplitModel()
{
    // A run or packing that outlives the screen ends on its own and still records; the working
    // copies go when the last job lets go of the folder.
}

QString PDFMergeSplitModel::workingFolderPath() const
{
    return m_copies.folderPath();
}

// Drops what the last run produced from the state; the output files themselves are left in place.
// Raising the generation also disowns an archive still being packed, which createZipArchive() then
// deletes when it arrives. The caller has to call changed().
void PDFMergeSplitModel::clearResults()
{
    ++m_resultGeneration;
    m_state.resultURLs.clear();
    m_state.carryOverNotice.reset();
    m_state.processedRanges.clear();
    m_state.zipArchiveURL.reset();
}

// To be called after every edit of the files, their order, the mode or the ranges: results shown
// for the old input go, and a run still working on it will find its generation out of date. The
// caller calls changed() afterwards.
void PDFMergeSplitModel::inputChanged()
{
    ++m_inputGeneration;
    clearResults();
}

// Switching modes starts over with no files. A run in progress is not stopped; its outputs are
// just not shown when it ends.
void PDFMergeSplitModel::setMode(PDFMergeSplitMode mode)
{
    if (m_state.mode == mode)
        return;
    // Makes an import still running out of date. finishImport() then returns early without
    // touching isImporting, which is why that flag is cleared here.
    ++m_importGeneration;
    m_state.mode = mode;
    m_state.isImporting = false;
    m_state.urls.clear();
    m_state.pageCounts.clear();
    m_state.names.clear();
    m_state.selectedPages.clear();
    m_state.splitPageCount.reset();
    m_state.rangesText = QStringLiteral("1");
    m_state.importFeedback = {};
    inputChanged();
    changed();
}

// Checks what can fail at once, then copies and inspects the files in a background job. Starting a
// second import while one is running is allowed: the newer one wins, and the copies of the older
// one are removed when it finishes.
void PDFMergeSplitModel::importPDFs(const QStringList& paths)
{
    if (paths.isEmpty()) {
        m_state.error = ProcessingError::unreadableFile(QStringLiteral("pdf"));
        changed();
        return;
    }
    if (!m_copies.ensureFolder()) {
        m_state.error = ProcessingError::unableToWrite();
        changed();
        return;
    }
    // Split mode takes one file.
    const QStringList picked = m_state.mode == PDFMergeSplitMode::Split ? paths.mid(0, 1) : paths;
    const quint64 generation = ++m_importGeneration;
    m_state.isImporting = true;
    changed();
    // The job holds the folder, so a screen closed meanwhile removes it only after the job.
    ToolRun::start(
        this, m_environment, {},
        [picked, folder = m_copies.folder()](const ToolRun::Context&) {
            ImportOutcome outcome;
            outcome.requested = int(picked.size());
            for (const QString& path : picked) {
                // An empty path means the file could not be copied. It is skipped, and shows up as
                // the gap between requested and the number of copies.
                const QString copy = folder->copyIn(path, QStringLiteral("merge-split-source"), QStringLiteral("pdf"));
                if (copy.isEmpty())
                    continue;
                // Stays 0 when the count below fails for a damaged file, and that 0 is what marks
                // the file as having no known pages.
                qint64 pages = 0;
                try {
                    pages = PDFService::checkedPageCount(copy);
                } catch (const ProcessingError& error) {
                    // A locked or empty file is refused by name; a damaged one is
                    // listed with no pages, and a merge or split of it says why.
                    if (error.errorCase() != ProcessingError::Case::InvalidPDF) {
                        // Keeps the first refusal; later ones are counted through the feedback but
                        // not named.
                        if (!outcome.error)
                            outcome.error = error.aboutFile(path);
                        QFile::remove(copy);
                        continue;
                    }
                }
                // The three lists grow together, after the last point at which a file can be
                // skipped, so their indexes keep matching.
                outcome.copies << copy;
                outcome.pageCounts << pages;
                outcome.names << QFileInfo(path).fileName();
            }
            // Covers the case in which no file could even be copied. picked has at least one
            // entry, since an empty pick is turned away before the job starts.
            if (outcome.copies.isEmpty() && !outcome.error)
                outcome.error = ProcessingError::unreadableFile(picked.first());
            return outcome;
        },
        [this, generation](const ToolRun::Outcome<ImportOutcome>& outcome) {
            // A job that ended without a result is treated as an empty outcome, so isImporting is
            // still cleared.
            finishImport(generation, outcome.result.value_or(ImportOutcome{}));
        });
}

// Puts the imported files into the state. An out-of-date outcome changes nothing and its copies
// are deleted, because no list will refer to them.
void PDFMergeSplitModel::finishImport(quint64 generation, const ImportOutcome& outcome)
{
    if (generation != m_importGeneration) {
        for (const QString& copy : outcome.copies)
            QFile::remove(copy);
        return;
    }
    m_state.isImporting = false;
    m_state.importFeedback = {outcome.requested, int(outcome.copies.size())};
    if (outcome.error)
        m_state.error = outcome.error;
    // When no file was accepted, the files and results already there stay as they are.
    if (outcome.copies.isEmpty()) {
        changed();
        return;
    }
    // The mode is still the one the import was started in, because setMode() makes running imports
    // out of date. Split replaces the file, while merge adds to the list.
    if (m_state.mode == PDFMergeSplitMode::Split) {
        m_state.urls = {outcome.copies.first()};
        m_state.pageCounts = {outcome.pageCounts.first()};
        m_state.names = {outcome.names.first()};
        const qint64 pages = outcome.pageCounts.first();
        // Without a page count the selection methods do nothing and parseRanges() throws, so a
        // damaged file can be listed but not split. With one, page 1 is selected and the text "1"
        // says the same.
        m_state.splitPageCount = pages > 0 ? std::optional<qint64>(pages) : std::nullopt;
        m_state.selectedPages = pages > 0 ? QSet<qint64>{1} : QSet<qint64>{};
        m_state.rangesText = QStringLiteral("1");
    } else {
        // Appends in the order picked. uniqueName is given the names taken so far, including those
        // added earlier in this loop, so two files of the same name within one pick are covered
        // too.
        m_state.urls += outcome.copies;
        m_state.pageCounts += outcome.pageCounts;
        for (const QString& name : outcome.names)
            m_state.names << PickedFiles::uniqueName(name, m_state.names);
        m_state.splitPageCount.reset();
        m_state.selectedPages.clear();
    }
    inputChanged();
    changed();
}

// Empties the lists but leaves the copies on disk, where a run that has already taken their paths
// can still read them.
void PDFMergeSplitModel::clearFiles()
{
    m_state.urls.clear();
    m_state.pageCounts.clear();
    m_state.names.clear();
    inputChanged();
    changed();
}

// Swaps the entry with the one before it in all three lists; for index 2 the entries 1 and 2
// change places. The first entry and indexes outside the list are ignored, so results are not
// cleared for a move that does nothing. The order matters because merge receives the paths in it.
void PDFMergeSplitModel::moveUp(int index)
{
    if (index < 1 || index >= m_state.urls.size())
        return;
    m_state.urls.swapItemsAt(index, index - 1);
    m_state.pageCounts.swapItemsAt(index, index - 1);
    m_state.names.swapItemsAt(index, index - 1);
    inputChanged();
    changed();
}

// Moving an entry down is the same as moving its successor up. For the last of three entries,
// index 2 becomes 3, which moveUp() refuses as out of range; -1 becomes 0 and is refused as well.
void PDFMergeSplitModel::moveDown(int index)
{
    moveUp(index + 1);
}

void PDFMergeSplitModel::removeFile(int index)
{
    if (index < 0 || index >= m_state.urls.size())
        return;
    m_state.urls.removeAt(index);
    m_state.pageCounts.removeAt(index);
    m_state.names.removeAt(index);
    inputChanged();
    changed();
}

// Derives the selected pages from the typed ranges. The text is left exactly as typed, and the
// pages form a set, so a page covered by two ranges counts once.
void PDFMergeSplitModel::syncSelectedPagesFromText()
{
    if (!m_state.splitPageCount)
        return;
    try {
        const QSet<qint64> pages =
            PDFPageRangeParser::pages(PDFPageRangeParser::parse(m_state.rangesText, *m_state.splitPageCount));
        if (pages != m_state.selectedPages)
            m_state.selectedPages = pages;
    } catch (const ProcessingError&) {
        // A text the parser refuses leaves the selection as it was.
    }
}

// The path from text to selection. An unchanged text returns early, so setting the field to what
// it already holds does not discard results.
void PDFMergeSplitModel::setRangesText(const QString& text)
{
    if (text == m_state.rangesText)
        return;
    m_state.rangesText = text;
    inputChanged();
    syncSelectedPagesFromText();
    changed();
}

// Stores a selection and its text together, without parsing one from the other. The text carries
// more than the set: splitting into single pages and taking everything as one range select the
// same pages but differ in their ranges.
void PDFMergeSplitModel::setSelection(const QSet<qint64>& pages, const QString& text)
{
    m_state.selectedPages = pages;
    m_state.rangesText = text;
    inputChanged();
    changed();
}

// Pages are counted from 1. With 1, 2 and 3 selected, toggling 2 leaves 1 and 3. The text is then
// rewritten from the set alone, so a grouping typed or chosen before is not carried over.
void PDFMergeSplitModel::togglePage(qint64 page)
{
    if (!m_state.splitPageCount || page < 1 || page > *m_state.splitPageCount)
        return;
    QSet<qint64> pages = m_state.selectedPages;
    // remove() returns false for a page that was not in the set, which is the case in which it has
    // to be added.
    if (!pages.remove(page))
        pages.insert(page);
    setSelection(pages, PDFPageRangeParser::formatRanges(pages));
}

QList<PDFQuickSelection> PDFMergeSplitModel::quickSelections() const
{
    QList<PDFQuickSelection> list = {PDFQuickSelection::EachPage, PDFQuickSelection::EveryTwoPages};
    // Groups of five are offered from five pages on. An unknown page count is read as 0 and leaves
    // the choice out.
    if (m_state.splitPageCount.value_or(0) >= 5)
        list << PDFQuickSelection::EveryFivePages;
    list << PDFQuickSelection::OddPages << PDFQuickSelection::EvenPages << PDFQuickSelection::AllInOne
         << PDFQuickSelection::Clear;
    return list;
}

namespace {
// The chips' titles, string-table keys.
constexpr EnumText<PDFQuickSelection> mergeSplitChipTitles[] = {
    {PDFQuickSelection::EachPage, u"每页单独拆出"},
    {PDFQuickSelection::EveryTwoPages, u"每 2 页拆一份"},
    {PDFQuickSelection::EveryFivePages, u"每 5 页拆一份"},
    {PDFQuickSelection::OddPages, u"奇数页"},
    {PDFQuickSelection::EvenPages, u"偶数页"},
    {PDFQuickSelection::AllInOne, u"全选合并"},
    {PDFQuickSelection::Clear, u"清空"},
};
} // namespace

// Looks the title up in the table above. A new kind of selection needs a row there, a place in
// quickSelections() and a case in quickSelect().
QString PDFMergeSplitModel::quickSelectionTitle(PDFQuickSelection selection)
{
    return EnumTexts::text(mergeSplitChipTitles, selection);
}

// Turns a chip into a page set and a range text. The first three choices and AllInOne select the
// same full set and differ in the text, which is what decides how the file is split.
void PDFMergeSplitModel::quickSelect(PDFQuickSelection selection)
{
    if (!m_state.splitPageCount)
        return;
    const qint64 n = *m_state.splitPageCount;
    QSet<qint64> all;
    all.reserve(n);
    for (qint64 p = 1; p <= n; ++p)
        all.insert(p);
    // Takes every second page from the given one: with five pages, starting at 1 gives 1, 3 and 5,
    // and starting at 2 gives 2 and 4. A one-page file has no even pages, so the set is empty.
    const auto every = [n](qint64 first) {
        QSet<qint64> pages;
        for (qint64 p = first; p <= n; p += 2)
            pages.insert(p);
        return pages;
    };
    switch (selection) {
    case PDFQuickSelection::EachPage:
        setSelection(all, PDFPageRangeParser::chunks(n, 1));
        break;
    case PDFQuickSelection::EveryTwoPages:
        setSelection(all, PDFPageRangeParser::chunks(n, 2));
        break;
    case PDFQuickSelection::EveryFivePages:
        setSelection(all, PDFPageRangeParser::chunks(n, 5));
        break;
    case PDFQuickSelection::OddPages:
    case PDFQuickSelection::EvenPages: {
        const QSet<qint64> pages = every(selection == PDFQuickSelection::OddPages ? 1 : 2);
        setSelection(pages, PDFPageRangeParser::formatRanges(pages));
        break;
    }
    case PDFQuickSelection::AllInOne:
        // One range over the whole file, "1-5" for five pages.
        setSelection(all, QStringLiteral("1-%1").arg(n));
        break;
    case PDFQuickSelection::Clear:
        setSelection({}, QString());
        break;
    }
}

void PDFMergeSplitModel::showPreview(qint64 pageIndex)
{
    m_state.previewPageIndex = pageIndex;
    changed();
}

void PDFMergeSplitModel::closePreview()
{
    // Listeners are told just when the reset reports that there was something to clear.
    if (StateField::reset(m_state.previewPageIndex))
        changed();
}

// The file list is checked as well as the page count, because clearFiles() and removeFile() leave
// splitPageCount set.
bool PDFMergeSplitModel::hasValidSplitRanges() const
{
    return !m_state.urls.isEmpty() && m_state.splitPageCount
           && PDFPageRangeParser::isValid(m_state.rangesText, *m_state.splitPageCount);
}

// An empty text gives no message, so a field the user has just cleared is not reported as wrong.
// The same goes for a file whose page count is unknown.
QString PDFMergeSplitModel::rangeValidationMessage() const
{
    if (m_state.rangesText.isEmpty() || !m_state.splitPageCount
        || PDFPageRangeParser::isValid(m_state.rangesText, *m_state.splitPageCount))
        return {};
    return AppLocalization::format(QStringLiteral("pdf-merge.range-validation.format"), {*m_state.splitPageCount});
}

// Throws a ProcessingError when there is no file or no page count, and passes on the parser's own;
// process() catches both and shows them.
QList<PDFPageRange> PDFMergeSplitModel::parseRanges() const
{
    if (m_state.urls.isEmpty() || !m_state.splitPageCount)
        throw ProcessingError::invalidPDF();
    return PDFPageRangeParser::parse(m_state.rangesText, *m_state.splitPageCount);
}

// Serves both the run and the packing: field names the progress value to write and running the
// flag that must still be set. Reports that arrive after the job has ended are dropped, so they
// cannot overwrite the 0 set at the end. A total of 0 is ignored to avoid dividing by it; 3 of 12
// gives 0.25.
std::function<void(qint64, qint64)> PDFMergeSplitModel::progressReporter(double State::*field, bool State::*running)
{
    // Guarded: the packing run is handled on the application and may outlive the screen.
    return [self = QPointer<PDFMergeSplitModel>(this), field, running](qint64 done, qint64 total) {
        if (self && total > 0 && self->m_state.*running) {
            self->m_state.*field = double(done) / double(total);
            self->changed();
        }
    };
}

// Starts the merge or split of the current files. Ranges are parsed before anything is marked as
// running, so a bad text shows its error without starting a job.
void PDFMergeSplitModel::process()
{
    if (m_state.urls.isEmpty() || m_state.isProcessing || m_state.isImporting)
        return;
    const PDFMergeSplitMode mode = m_state.mode;
    QList<PDFPageRange> ranges;
    if (mode == PDFMergeSplitMode::Split) {
        try {
            ranges = parseRanges();
        } catch (const ProcessingError& error) {
            m_state.error = error;
            changed();
            return;
        }
    }
    // The job works on copies of the lists, because the user may edit them while it runs. The
    // generation taken with them tells the completion whether that happened.
    const QStringList inputs = m_state.urls;
    const QStringList names = m_state.names;
    const quint64 generation = m_inputGeneration;
    m_state.isProcessing = true;
    m_state.progress = 0;
    changed();

    ToolRun::Options options = ToolRun::freshOptions(toolID, m_runCancel);
    options.onProgress = progressReporter(&State::progress, &State::isProcessing);
    // Keeps the working folder alive for the run, which reads its inputs from there.
    options.hold = m_copies.folder();
    // The outputs stay shown when the history cannot take them, and the screen says they are
    // saved but not in Recent Items; a cancel that comes once they are written keeps them.
    options.recordFailure = ToolRun::RecordFailure::Shown;
    options.cancelAfterWorkDiscards = false;
    // Filled by the run, read when it has finished.
    auto loss = std::make_shared<PDFCarryOverLoss>();
    ToolRun::start(
        this, m_environment, std::move(options),
        [mode, inputs, ranges, loss](const ToolRun::Context& context) {
            // Runs in the job, so it uses the values captured and not the model's state. The
            // control refers to context by reference, which is valid while this function is
            // running.
            const PDFService service(context.exporter());
            const PDFService::Control control{
                context.cancel(), [&context](qint64 done, qint64 total) { context.progress(done, total); }, loss};
            const QStringList outputs = mode == PDFMergeSplitMode::Merge
                                            ? QStringList{service.merge(inputs, control)}
                                            : service.split(inputs.first(), ranges, control);
            context.addOutputs(outputs);
            return outputs;
        },
        [this, generation, mode, ranges, inputs, names, loss](const ToolRun::Outcome<QStringList>& outcome) {
            // Cleared whatever the outcome, even when the outputs turn out to belong to an older
            // input; otherwise process() would refuse to start again.
            m_state.isProcessing = false;
            m_state.progress = 0;
            if (outcome.error) {
                m_state.error = outcome.error;
                // An error about one of the working copies names the file the user picked.
                for (qsizetype i = 0; i < inputs.size() && i < names.size(); ++i)
                    WorkingCopyImport::nameAfterPick(m_state.error, inputs[i], names[i]);
            } else if (!outcome.outputs.isEmpty() && !outcome.recorded)
                m_state.error = outcome.recordError.value_or(ProcessingError::unableToWrite());
            // Outputs of an input that has changed since are in the history, not shown against the new one.
            if (!outcome.outputs.isEmpty() && generation == m_inputGeneration && mode == m_state.mode) {
                // New results make an archive still being packed from the previous ones out of
                // date.
                ++m_resultGeneration;
                m_state.resultURLs = outcome.outputs;
                m_state.carryOverNotice = loss->isEmpty() ? std::nullopt : std::optional(loss->description(names));
                // Kept from the run and not read from the text, so that resultRangeRows() pairs
                // each output with the range it was made from. A merge has none.
                m_state.processedRanges = mode == PDFMergeSplitMode::Split ? ranges : QList<PDFPageRange>{};
            }
            changed();
        });
}

// Just signals the token. isProcessing stays set until the completion runs, so a new run cannot
// start before the cancelled one has ended.
void PDFMergeSplitModel::cancelRun()
{
    if (m_state.isProcessing)
        m_runCancel.cancel();
}

// Packs the outputs into one archive. Fewer than two outputs are not packed, and a second request
// is ignored while one is running, even if the results have changed since.
void PDFMergeSplitModel::createZipArchive()
{
    if (m_state.resultURLs.size() < 2 || m_state.isCreatingZip)
        return;
    const QStringList outputs = m_state.resultURLs;
    const quint64 generation = m_resultGeneration;
    m_state.isCreatingZip = true;
    m_state.zipProgress = 0;
    // A new token for every packing, so a cancel of an earlier one does not carry over.
    m_zipCancel = CancellationToken();
    changed();
    ToolRun::Options options;
    options.cancel = m_zipCancel;
    options.onProgress = progressReporter(&State::zipProgress, &State::isCreatingZip);
    // A cancel that comes once the archive is written keeps it.
    options.cancelAfterWorkDiscards = false;
    // Handled on the application: an archive the screen no longer shows (or a closed screen)
    // belongs to nothing and goes.
    ToolRun::start(
        qApp, m_environment, std::move(options),
        [outputs](const ToolRun::Context& context) {
            // The archiver counts in shares; the run in steps of a thousandth.
            const auto progress = [&context](double share) { context.progress(qRound64(share * 1000), 1000); };
            return ArchiveService(context.exporter())
                .zip(outputs, QStringLiteral("archive"), context.cancel(), progress);
        },
        [self = QPointer<PDFMergeSplitModel>(this), generation](const ToolRun::Outcome<QString>& outcome) {
            // The archive counts as current when the screen still exists and its results are the
            // ones packed. The file of any other archive is removed, before the return for a
            // closed screen, so it goes in that case too.
            const bool current = self && generation == self->m_resultGeneration;
            if (!current && outcome.result)
                QFile::remove(*outcome.result);
            if (!self)
                return;
            // Reset for an out-of-date archive as well, since the flag belongs to the job and not
            // to the results it packed.
            self->m_state.isCreatingZip = false;
            self->m_state.zipProgress = 0;
            if (outcome.error)
                self->m_state.error = outcome.error;
            if (current && outcome.result)
                self->m_state.zipArchiveURL = outcome.result;
            self->changed();
        });
}

void PDFMergeSplitModel::cancelZip()
{
    if (m_state.isCreatingZip)
        m_zipCancel.cancel();
}

void PDFMergeSplitModel::dismissError()
{
    if (StateField::reset(m_state.error))
        changed();
}

QString PDFMergeSplitModel::importTitle() const
{
    return AppLocalization::string(m_state.mode == PDFMergeSplitMode::Split
                                       ? QStringLiteral("pdf-merge.select-one")
                                       : QStringLiteral("pdf-merge.select-multiple"));
}

QString PDFMergeSplitModel::actionTitle() const
{
    if (m_state.isProcessing)
        return AppLocalization::string(QStringLiteral("正在处理..."));
    return AppLocalization::string(m_state.mode == PDFMergeSplitMode::Split ? QStringLiteral("pdf-merge.split")
                                                                            : QStringLiteral("pdf-merge.merge"));
}

QString PDFMergeSplitModel::actionSymbol() const
{
    return m_state.mode == PDFMergeSplitMode::Split ? QStringLiteral("rectangle.split.3x1")
                                                    : QStringLiteral("arrow.triangle.merge");
}

QString PDFMergeSplitModel::filesCountText() const
{
    // The count is passed twice: once to choose between the singular and the plural text, once to
    // fill it in.
    return AppLocalization::formatCount(qlonglong(m_state.urls.size()), L10N_KEY("pdf-merge.files-count.one.format"),
                                        L10N_KEY("pdf-merge.files-count.format"), {qlonglong(m_state.urls.size())});
}

QString PDFMergeSplitModel::pageCountText(int index) const
{
    // An index outside the list reads as 0 pages, the same number a damaged file is listed with.
    const qint64 pages = index >= 0 && index < m_state.pageCounts.size() ? m_state.pageCounts[index] : 0;
    return AppLocalization::format(QStringLiteral("result.page-count.format"), {qlonglong(pages)});
}

QString PDFMergeSplitModel::selectionSummary() const
{
    return AppLocalization::format(
        QStringLiteral("已选 %lld / %lld 页"),
        {qlonglong(m_state.selectedPages.size()), qlonglong(m_state.splitPageCount.value_or(0))});
}

// One row per output of a split, with its file name and its first and last page; the two lists are
// matched by index. An output made from pages 4 to 6 gets the values 4 and 6.
QStringList PDFMergeSplitModel::resultRangeRows() const
{
    QStringList rows;
    if (m_state.mode != PDFMergeSplitMode::Split)
        return rows;
    // Stops at the shorter list, so neither is read past its end if their lengths differ.
    const qsizetype pairs = std::min(m_state.resultURLs.size(), m_state.processedRanges.size());
    for (qsizetype i = 0; i < pairs; ++i)
        rows << AppLocalization::format(QStringLiteral("pdf-merge.result-range.format"),
                                        {QFileInfo(m_state.resultURLs[i]).fileName(),
                                         qlonglong(m_state.processedRanges[i].lower),
                                         qlonglong(m_state.processedRanges[i].upper)});
    return rows;
}
