/*
 * Exercises the model behind merging and splitting PDFs without any view, reading its state after
 * each action. The fixture writes small PDFs into a "picked" folder, the model copies them into
 * its working folder, and exports go to a separate "out" folder. Imports, runs and archives finish
 * after the call that starts them, so the helpers start one and wait for its flag to drop. The
 * tests cover how the file list, page selection, range text and results reset one another, and
 * what remains after errors, cancelling and the model's destruction.
 */
#include "Features/Documents/PDFMergeSplitModel.h"

#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PDFMergeSplitModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        // The folders come first and the model last, since its environment names the working
        // folder.
        QDir().mkpath(workingRoot());
        QDir().mkpath(m_dir.filePath(QStringLiteral("picked")));
        m_model = std::make_unique<PDFMergeSplitModel>(environment());
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    PDFMergeSplitModel::Environment environment()
    {
        PDFMergeSplitModel::Environment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        // Looks the container up at each call and answers null once it is gone. A test can thus
        // take the history away from a model that is already running.
        environment.history = [this]() -> HistoryContext* { return m_history ? &m_history->mainContext() : nullptr; };
        environment.workingRoot = workingRoot();
        return environment;
    }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    // Using a name twice writes to the same path again, as splitInput does with doc.pdf. The model
    // works on its own copy, so the picked file may be replaced between imports.
    QString picked(const QString& name, int pages)
    {
        const QString path = m_dir.filePath(QStringLiteral("picked/") + name);
        PDFTestFiles::write(path, pages, name);
        return path;
    }
    // The helpers return void because gtest's ASSERT macros can only be used in functions without
    // a return value.
    void importAndWait(const QStringList& paths)
    {
        m_model->importPDFs(paths);
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isImporting; }));
    }
    void processAndWait()
    {
        m_model->process();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }
    // The mode has to be set before the import: changing it empties the list, so the other order
    // would throw the file away.
    void splitInput(int pages)
    {
        m_model->setMode(PDFMergeSplitMode::Split);
        importAndWait({picked(QStringLiteral("doc.pdf"), pages)});
    }
    // Sorted by name. A folder that was never created simply gives an empty list, which the test
    // of the cancelled run may meet.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files, QDir::Name); }
    const PDFMergeSplitModel::State& state() const { return m_model->state(); }

    // Members are destroyed from the bottom up: the model first, then the history it looks up, and
    // last the folder that holds the files of both.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<PDFMergeSplitModel> m_model;
};

} // namespace

TEST_F(PDFMergeSplitModelTest, MergeImportsAppendCopiesAndListEditsClearResults)
{
    importAndWait(
        {picked(QStringLiteral("a.pdf"), 2), picked(QStringLiteral("b.pdf"), 3), picked(QStringLiteral("c.pdf"), 1)});
    importAndWait({picked(QStringLiteral("d.pdf"), 4)});
    ASSERT_EQ(state().urls.size(), 4);
    // The counts run parallel to the urls. The second import adds its file at the end and leaves
    // the first three in place.
    EXPECT_EQ(state().pageCounts, (QList<qint64>{2, 3, 1, 4}));
    for (const QString& copy : state().urls) {
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("merge-split-source-"))) << copy.toStdString();
        EXPECT_EQ(QFileInfo(copy).path(), m_model->workingFolderPath());
    }

    processAndWait();
    ASSERT_EQ(state().resultURLs.size(), 1);
    // The merged document has the pages of all four inputs: 2 + 3 + 1 + 4.
    EXPECT_EQ(PDFTestFiles::pageCount(state().resultURLs[0]), 10);
    // Ranges belong to splitting. A merge leaves them empty, so there are no range rows to show
    // either.
    EXPECT_TRUE(state().processedRanges.isEmpty());
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 1);
    EXPECT_TRUE(m_model->resultRangeRows().isEmpty());

    const QStringList before = state().urls;
    m_model->moveUp(0); // the first row has no up
    // A move that changes nothing keeps the results; the real move after it clears them, since
    // they no longer match the list.
    EXPECT_FALSE(state().resultURLs.isEmpty());
    m_model->moveDown(0);
    // Files and page counts must swap together, or the counts would describe the wrong files.
    EXPECT_EQ(state().urls, (QStringList{before[1], before[0], before[2], before[3]}));
    EXPECT_EQ(state().pageCounts, (QList<qint64>{3, 2, 1, 4}));
    EXPECT_TRUE(state().resultURLs.isEmpty());
    m_model->removeFile(3);
    EXPECT_EQ(state().urls.size(), 3);
    // Edits change the list, never the copies on disk.
    for (const QString& copy : before)
        EXPECT_TRUE(QFileInfo::exists(copy));

    // A file that cannot be copied is counted; none at all is an error naming the first.
    importAndWait({m_dir.filePath(QStringLiteral("gone.pdf")), picked(QStringLiteral("e.pdf"), 1)});
    // Two files were asked for and one arrived. A partial import reports this through the feedback
    // alone and sets no error.
    EXPECT_EQ(state().importFeedback.requestedCount, 2);
    EXPECT_EQ(state().importFeedback.importedCount, 1);
    EXPECT_FALSE(state().error);
    importAndWait({m_dir.filePath(QStringLiteral("gone.pdf"))});
    ASSERT_TRUE(state().error);
    EXPECT_EQ(*state().error, ProcessingError::unreadableFile(m_dir.filePath(QStringLiteral("gone.pdf"))));
    // The three files left after the removal plus e.pdf make four; the failed import neither adds
    // nor removes anything.
    EXPECT_EQ(state().urls.size(), 4);
}

// Walks through the events that reset state: a change of mode, a new split import, a refused
// import and the way back to merging. Each step starts with something to lose, so a missing reset
// would show.
TEST_F(PDFMergeSplitModelTest, ResetTable)
{
    importAndWait({picked(QStringLiteral("a.pdf"), 2)});
    processAndWait();
    ASSERT_FALSE(state().resultURLs.isEmpty());

    // Mode change: everything of the input and the results go; an error stays.
    m_model->importPDFs({});
    // Importing an empty list sets the error before the call returns, so no wait is needed.
    ASSERT_TRUE(state().error);
    m_model->setMode(PDFMergeSplitMode::Split);
    EXPECT_TRUE(state().urls.isEmpty());
    EXPECT_TRUE(state().resultURLs.isEmpty());
    EXPECT_EQ(state().rangesText, QStringLiteral("1"));
    EXPECT_TRUE(state().error);
    m_model->dismissError();

    // Split import: the first copy alone, page 1 selected, the text "1".
    importAndWait({picked(QStringLiteral("seven.pdf"), 7), picked(QStringLiteral("other.pdf"), 2)});
    ASSERT_EQ(state().urls.size(), 1);
    EXPECT_EQ(state().splitPageCount, std::optional<qint64>(7));
    EXPECT_EQ(state().selectedPages, QSet<qint64>{1});
    // Moves the text away from its default, so that the "1" found after the next import proves a
    // reset.
    m_model->setRangesText(QStringLiteral("2-3"));
    importAndWait({picked(QStringLiteral("three.pdf"), 3)});
    EXPECT_EQ(state().splitPageCount, std::optional<qint64>(3));
    EXPECT_EQ(state().selectedPages, QSet<qint64>{1});
    EXPECT_EQ(state().rangesText, QStringLiteral("1"));

    // A PDF without pages is refused for what it is; the loaded one stays.
    importAndWait({picked(QStringLiteral("none.pdf"), 0)});
    ASSERT_TRUE(state().error);
    EXPECT_EQ(*state().error, ProcessingError::emptyPDF(m_dir.filePath(QStringLiteral("picked/none.pdf"))));
    // The refused import leaves the page count of three.pdf as it was.
    EXPECT_EQ(state().splitPageCount, std::optional<qint64>(3));
    m_model->dismissError();

    // Back to merge: the range text is "1" again.
    m_model->setMode(PDFMergeSplitMode::Merge);
    EXPECT_TRUE(state().urls.isEmpty());
    EXPECT_EQ(state().rangesText, QStringLiteral("1"));
}

// The selection is held twice, as a set of pages and as text. Chips and taps rewrite the text, and
// typing rewrites the set; the steps build on one another, so their order matters.
TEST_F(PDFMergeSplitModelTest, QuickSelectionsTapsAndTypingStayInStep)
{
    splitInput(7);
    using S = PDFQuickSelection;
    // Seven pages leave a short last group: pairs end with a lone 7 and groups of five with 6-7.
    // Clear must stay last, because the checks after the loop start from an empty selection.
    const struct {
        S selection;
        QString text;
        qsizetype selected;
    } chips[] = {
        {S::EachPage, QStringLiteral("1, 2, 3, 4, 5, 6, 7"), 7},
        {S::EveryTwoPages, QStringLiteral("1-2, 3-4, 5-6, 7"), 7},
        {S::EveryFivePages, QStringLiteral("1-5, 6-7"), 7},
        {S::OddPages, QStringLiteral("1, 3, 5, 7"), 4},
        {S::EvenPages, QStringLiteral("2, 4, 6"), 3},
        {S::AllInOne, QStringLiteral("1-7"), 7},
        {S::Clear, QString(), 0},
    };
    for (const auto& row : chips) {
        m_model->quickSelect(row.selection);
        EXPECT_EQ(state().rangesText, row.text) << int(row.selection);
        EXPECT_EQ(state().selectedPages.size(), row.selected) << int(row.selection);
    }
    EXPECT_TRUE(m_model->rangeValidationMessage().isEmpty()); // an empty text shows no note

    for (const qint64 page : {5, 1, 2, 3})
        m_model->togglePage(page);
    // The taps came as 5, 1, 2, 3, but the text is built from the sorted set, with neighbours
    // joined into one range.
    EXPECT_EQ(state().rangesText, QStringLiteral("1-3, 5"));
    m_model->togglePage(2);
    // A second tap removes the page, and the gap splits 1-3 into 1 and 3.
    EXPECT_EQ(state().rangesText, QStringLiteral("1, 3, 5"));

    // Typing re-derives the selection; a refused text keeps it and shows the note.
    m_model->setRangesText(QStringLiteral("3-5, 1"));
    EXPECT_EQ(state().selectedPages, (QSet<qint64>{1, 3, 4, 5}));
    // Typed text stays as the user wrote it, order included; it is not put into sorted form.
    EXPECT_EQ(state().rangesText, QStringLiteral("3-5, 1"));
    m_model->togglePage(2);
    // The tap adds 2 to the pages 1, 3, 4 and 5 and writes the text anew from the set, so the
    // typed order is lost here.
    EXPECT_EQ(state().rangesText, QStringLiteral("1-5"));
    m_model->setRangesText(QStringLiteral("9"));
    // Page 9 does not exist in a document of seven, so the five pages chosen before remain.
    EXPECT_EQ(state().selectedPages.size(), 5);
    EXPECT_FALSE(m_model->rangeValidationMessage().isEmpty());
    EXPECT_FALSE(m_model->hasValidSplitRanges());
    m_model->togglePage(6);
    // Tapping goes on from the kept pages 1 to 5 and replaces the refused text, which makes the
    // ranges valid again.
    EXPECT_EQ(state().rangesText, QStringLiteral("1-6"));
    EXPECT_TRUE(m_model->hasValidSplitRanges());

    // Fewer than five pages: no five-page chip; one page: "1" and "1-1".
    splitInput(1);
    EXPECT_FALSE(m_model->quickSelections().contains(S::EveryFivePages));
    m_model->quickSelect(S::EveryTwoPages);
    EXPECT_EQ(state().rangesText, QStringLiteral("1"));
    m_model->quickSelect(S::AllInOne);
    // The chip for all pages writes both ends even when they are the same, unlike the chip for
    // pairs, which writes a lone page as "1".
    EXPECT_EQ(state().rangesText, QStringLiteral("1-1"));
    m_model->quickSelect(S::EvenPages);
    // A single page has no even one, so both the text and the set end up empty.
    EXPECT_EQ(state().rangesText, QString());
    EXPECT_TRUE(state().selectedPages.isEmpty());
}

// Results, ranges and rows are matched purely by position, so their order has to be the typed one.
// The ranges are typed out of order on purpose.
TEST_F(PDFMergeSplitModelTest, SplitRecordsEveryOutputAndPairsRowsByPosition)
{
    splitInput(10);
    m_model->setRangesText(QStringLiteral("5-6, 1-2, 9"));
    m_model->process();
    m_model->process(); // a second press while running starts nothing
    ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    ASSERT_EQ(state().resultURLs.size(), 3);
    // Three files on disk, and not six, show that the second call wrote nothing.
    EXPECT_EQ(outputs().size(), 3);
    // The ranges keep the order 5-6, 1-2, 9, and the lone page is held as a range from 9 to 9.
    EXPECT_EQ(state().processedRanges, (QList<PDFPageRange>{{5, 6}, {1, 2}, {9, 9}}));
    const QList<ProcessedItemPtr> records = m_history->mainContext().fetchAll();
    ASSERT_EQ(records.size(), 3);
    // The outputs of one run carry the same time, as the first and last record show.
    EXPECT_EQ(records[0]->createdAt(), records[2]->createdAt());
    EXPECT_EQ(records[0]->toolID(), PDFMergeSplitModel::toolID);
    const QStringList rows = m_model->resultRangeRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].contains(QFileInfo(state().resultURLs[0]).fileName()));
    EXPECT_TRUE(rows[0].contains(QStringLiteral("5")) && rows[0].contains(QStringLiteral("6")));

    // ZIP: only with two outputs or more, not recorded, gone with the next edit.
    m_model->createZipArchive();
    ASSERT_TRUE(RealWait::until([&] { return !state().isCreatingZip; }));
    ASSERT_TRUE(state().zipArchiveURL);
    EXPECT_TRUE(QFileInfo(*state().zipArchiveURL).fileName().startsWith(QStringLiteral("archive-")));
    // Still the three records of the split: the archive adds none.
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 3);
    m_model->togglePage(3);
    EXPECT_FALSE(state().zipArchiveURL);
    EXPECT_TRUE(state().resultURLs.isEmpty());

    m_model->setRangesText(QStringLiteral("1-10"));
    processAndWait();
    ASSERT_EQ(state().resultURLs.size(), 1);
    m_model->createZipArchive();
    // With one output the call does nothing. The flag can be read at once because an archive that
    // does start sets it within the call, which the earlier wait relies on.
    EXPECT_FALSE(state().isCreatingZip);
}

TEST_F(PDFMergeSplitModelTest, FailuresKeepEarlierResultsAndSayWhatWentWrong)
{
    splitInput(4);
    m_model->setRangesText(QStringLiteral("1-2"));
    processAndWait();
    ASSERT_EQ(state().resultURLs.size(), 1);
    // Kept for comparison, because the failing run below must leave exactly these paths in place.
    const QStringList earlier = state().resultURLs;

    // The input copy has gone bad since the import: invalidPDF, the earlier results stay.
    ASSERT_TRUE(QFile::resize(state().urls.first(), 20));
    // Works on a copy cut down to 20 bytes. The import accepted the file, so the error shows that
    // the run reads the copy again and does not rely on what the import found.
    processAndWait();
    ASSERT_TRUE(state().error);
    EXPECT_EQ(state().error->errorCase(), ProcessingError::Case::InvalidPDF);
    // Named by the file the user picked, not by its private copy.
    EXPECT_TRUE(state().error->errorDescription().contains(u"doc.pdf"))
        << state().error->errorDescription().toStdString();
    EXPECT_FALSE(state().error->errorDescription().contains(u"merge-split-source"));
    EXPECT_EQ(state().resultURLs, earlier);
    m_model->dismissError();

    // A history that cannot take the records, or an output folder that cannot be made, is a
    // write failure.
    splitInput(3);
    // The model now gets a null history. The import has reset the range to "1", so the run writes
    // one output, and only recording it fails; that is why one result remains beside the error.
    m_history.reset();
    processAndWait();
    ASSERT_TRUE(state().error);
    EXPECT_EQ(state().error->errorCase(), ProcessingError::Case::UnableToWrite);
    EXPECT_EQ(state().resultURLs.size(), 1); // the outputs stay shown
    m_model->dismissError();

    PDFMergeSplitModel::Environment blocked = environment();
    const QString file = m_dir.filePath(QStringLiteral("a-file"));
    // Opening creates an empty file, and the temporary QFile closes it at the end of the
    // statement.
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    // The output folder would lie beneath a regular file, so it cannot be created, whatever rights
    // the test runs with.
    blocked.exporter = [file] { return FileExportService(file + QStringLiteral("/out")); };
    m_model = std::make_unique<PDFMergeSplitModel>(blocked);
    importAndWait({picked(QStringLiteral("x.pdf"), 2)});
    processAndWait();
    ASSERT_TRUE(state().error);
    EXPECT_EQ(state().error->errorCase(), ProcessingError::Case::UnableToWrite);
}

// Covers the two ways a run can be left early. Cancelling discards the work, while destroying the
// model lets the run finish and record.
TEST_F(PDFMergeSplitModelTest, CancelledRunLeavesNoOutputAndWorkingCopiesOutliveTheScreenUntilItsJobEnds)
{
    // Six files of 400 pages make 2400 pages to merge, enough work for the run to be still going
    // when it is cancelled or the model is destroyed.
    QStringList inputs;
    for (int i = 0; i < 6; ++i)
        inputs << picked(QStringLiteral("big%1.pdf").arg(i), 400);
    importAndWait(inputs);
    m_model->process();
    m_model->cancelRun();
    ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    // Cancelling is not a failure: the run ends with no error, no results and no file in the
    // output folder.
    EXPECT_FALSE(state().error);
    EXPECT_TRUE(state().resultURLs.isEmpty());
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();

    // The screen goes while its run is going: the run still records, then the copies go.
    const QString folder = m_model->workingFolderPath();
    // The inputs are still listed after the cancelled run, so the same merge can be started again.
    // The folder's path was read beforehand because the model is gone after the next line.
    m_model->process();
    m_model.reset();
    // The model no longer exists, but its running job still reads the copies, so the folder must
    // not go with it.
    EXPECT_TRUE(QFileInfo::exists(folder));
    // The worker lets go of the folder before its result reaches the main thread, so the two
    // happen in either order.
    ASSERT_TRUE(
        RealWait::until([&] { return !QFileInfo::exists(folder) && m_history->mainContext().fetchAll().size() == 1; }));
}

TEST_F(PDFMergeSplitModelTest, LockedAndEmptyFilesAreRefusedByName)
{
    const QString good = picked(QStringLiteral("good.pdf"), 2);
    const QString locked = m_dir.filePath(QStringLiteral("picked/locked.pdf"));
    // The two strings are the user and the owner password. With a user password set, the file
    // cannot be opened without one.
    PDFTestFiles::writeEncrypted(good, locked, "user", "owner");
    const QString empty = picked(QStringLiteral("empty.pdf"), 0);

    // Merging: the good file is listed; the locked one is refused as locked, by its own name.
    importAndWait({good, locked, empty});
    ASSERT_TRUE(state().error);
    // Two files are refused, and the error is about the one that came first in the list. The
    // comparison includes the path, so the error must carry the picked file and not a working
    // copy.
    EXPECT_EQ(*state().error, ProcessingError::lockedPDF(locked));
    EXPECT_EQ(state().urls.size(), 1);
    m_model->dismissError();
    // Splitting a file without pages says so, not that the range is wrong.
    m_model->setMode(PDFMergeSplitMode::Split);
    importAndWait({empty});
    ASSERT_TRUE(state().error);
    EXPECT_EQ(*state().error, ProcessingError::emptyPDF(empty));
}
