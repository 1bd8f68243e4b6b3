/*
 * Exercises the page organiser's model without a screen: importing a PDF into a working copy,
 * arranging its pages, and exporting the result. The fixture gives the model separate folders for
 * picked files, working copies and output, plus a history database, and waits for the asynchronous
 * import and export to end. Page lists are turned into short strings such as "A C' B", so an edit
 * can be checked by order and by copy at once. Selection, the deletion record and the finished
 * result are shared state, and much of the testing is about which edits keep or clear them.
 */
#include "Features/Documents/OrganizerModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// Tests load pages with loadPages, edit through m_model, and read the outcome through pages(),
// angles() and selectedPositions().
class OrganizerModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The check is set through a static function and so outlasts the fixture; TearDown puts an
        // empty one back for the tests that follow.
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        QDir().mkpath(m_dir.filePath(QStringLiteral("work")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("picked")));
        OrganizerModel::Environment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        // Looks at m_history when called, not when set up. A test can therefore destroy the
        // history later and the model then receives null.
        environment.history = [this]() -> HistoryContext* { return m_history ? &m_history->mainContext() : nullptr; };
        environment.workingRoot = m_dir.filePath(QStringLiteral("work"));
        m_model = std::make_unique<OrganizerModel>(environment);
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // Writes a PDF with the given number of pages under the picked folder. The name is also passed
    // as the page marker, so page 1 of "doc.pdf" carries "% doc.pdf page 1".
    QString picked(const QString& name, int pages)
    {
        const QString path = m_dir.filePath(QStringLiteral("picked/") + name);
        PDFTestFiles::write(path, pages, name);
        return path;
    }
    // Returns when the import has ended, whether it succeeded or was refused, so callers check the
    // error themselves. An assertion in this helper leaves the helper, not the test.
    void importAndWait(const QString& path)
    {
        m_model->importPDF(path);
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isImporting; }));
    }
    void exportAndWait()
    {
        m_model->exportPDF();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }
    // The pages as letters A, B, C … by source page, with a prime for a copy made by duplication
    // (an id not seen at import).
    QString pages() const
    {
        QString text;
        for (const PDFPageItem& item : m_model->state().items) {
            if (!text.isEmpty())
                text += u' ';
            // The letter comes from the page's place in the source, not in the list: source index
            // 2 is C wherever it now stands.
            text += QChar(u'A' + int(item.originalPageIndex));
            if (!m_importedIds.contains(item.id))
                text += u'\'';
        }
        return text;
    }
    QList<int> angles() const
    {
        QList<int> list;
        for (const PDFPageItem& item : m_model->state().items)
            list << item.rotationAngle;
        return list;
    }
    // Imports a fresh document and remembers the ids of its pages, which is what lets pages() mark
    // later copies. Tests that compare against pages() must load through here, because other
    // imports leave the remembered ids out of date.
    void loadPages(int count)
    {
        importAndWait(picked(QStringLiteral("doc.pdf"), count));
        m_importedIds.clear();
        for (const PDFPageItem& item : m_model->state().items)
            m_importedIds.insert(item.id);
    }
    // Toggles, so a position that is already selected becomes unselected. The positions index the
    // list directly and must lie inside it.
    void select(const QList<int>& positions)
    {
        for (const int p : positions)
            m_model->toggleSelection(m_model->state().items[p].id);
    }
    QList<int> selectedPositions() const
    {
        QList<int> list;
        for (int i = 0; i < m_model->state().items.size(); ++i)
            if (m_model->isSelected(i))
                list << i;
        return list;
    }
    // Pretends an export's result is on show.
    void showResult()
    {
        exportAndWait();
        ASSERT_TRUE(m_model->state().resultURL.has_value());
    }
    const OrganizerModel::State& state() const { return m_model->state(); }

    // Declared first and destroyed last, so the folder is still there while the model and the
    // history shut down.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<OrganizerModel> m_model;
    QSet<QUuid> m_importedIds;
};

} // namespace

TEST(OrganizerViewModesTest, RawValues)
{
    EXPECT_EQ(OrganizerViewModes::allCases(),
              (QList<OrganizerViewMode>{OrganizerViewMode::List, OrganizerViewMode::Grid}));
    // The raw values are the Chinese words for the modes; the English name is not accepted and
    // gives no mode.
    EXPECT_EQ(OrganizerViewModes::fromRawValue(u"宫格"), OrganizerViewMode::Grid);
    EXPECT_EQ(OrganizerViewModes::fromRawValue(u"列表"), OrganizerViewMode::List);
    EXPECT_EQ(OrganizerViewModes::fromRawValue(u"grid"), std::nullopt);
}

TEST_F(OrganizerModelTest, ImportListsPagesOfAWorkingCopyAndRefusesBadFilesKeepingTheLoadedOne)
{
    EXPECT_EQ(m_model->importTitleKey(), QStringLiteral("pdf-compression.select-pdf"));
    const QString original = picked(QStringLiteral("five.pdf"), 5);
    loadPages(0); // nothing: a zero-page file is refused as such
    EXPECT_EQ(state().error->errorCase(), ProcessingError::Case::EmptyPDF);
    // Clears the refusal so that the check for no error after the next import starts from a clean
    // state.
    m_model->dismissError();

    importAndWait(original);
    ASSERT_EQ(state().items.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(state().items[i].originalPageIndex, i);
        EXPECT_EQ(state().items[i].rotationAngle, 0);
    }
    EXPECT_EQ(state().originalPageCount, 5);
    // Remembered so that each refused import below can be shown to leave this very copy in place.
    const QString copy = *state().inputURL;
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("organize-source-")));
    EXPECT_EQ(QFileInfo(copy).path(), m_model->workingFolderPath());
    EXPECT_EQ(m_model->importTitleKey(), QStringLiteral("pdf-compression.replace-pdf"));
    EXPECT_FALSE(state().error);

    // Not a PDF, a password needed to open it, no pages, a missing file: refused, each for its
    // own reason and naming the picked file, and the five pages stay.
    QFile text(m_dir.filePath(QStringLiteral("picked/notes.pdf")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain words");
    text.close();
    const QString locked = m_dir.filePath(QStringLiteral("picked/locked.pdf"));
    {
        // The block ends the QPDF object's life, and with it its hold on the source file, before
        // the imports go on.
        QPDF plain;
        plain.processFile(QFile::encodeName(original).constData());
        PDFTestFiles::save(plain, locked, [](QPDFWriter& writer) {
            // The first password is the one needed to open the file. With only an owner password
            // the file could still be opened and would not count as locked.
            writer.setR6EncryptionParameters("user", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
        });
    }
    const QString empty = m_dir.filePath(QStringLiteral("picked/empty.pdf"));
    PDFTestFiles::write(empty, 0);
    m_model->setViewMode(OrganizerViewMode::List);
    // One selected page gives the refusals something to disturb: the count must still be 1 after
    // each of them.
    select({1});
    const struct {
        QString path;
        ProcessingError refusal;
    } rows[] = {
        {text.fileName(), ProcessingError::invalidPDF()},
        {locked, ProcessingError::lockedPDF(locked)},
        {empty, ProcessingError::emptyPDF(empty)},
        {m_dir.filePath(QStringLiteral("picked/gone.pdf")),
         ProcessingError::unreadableFile(m_dir.filePath(QStringLiteral("picked/gone.pdf")))},
    };
    for (const auto& row : rows) {
        importAndWait(row.path);
        ASSERT_TRUE(state().error) << row.path.toStdString();
        EXPECT_EQ(*state().error, row.refusal) << row.path.toStdString();
        EXPECT_EQ(state().items.size(), 5);
        EXPECT_EQ(*state().inputURL, copy);
        EXPECT_EQ(m_model->selectedCount(), 1);
        // Without this an error left from one row could be taken for the refusal of the next.
        m_model->dismissError();
    }
    // A cross-reference table that points nowhere is repaired, as the engine reads it.
    const QString damaged = m_dir.filePath(QStringLiteral("picked/damaged.pdf"));
    {
        QFile in(original);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // The last startxref is the one a reader starts from. Cutting from there to the end and
        // writing a new tail leaves the page objects untouched and spoils just the way to the
        // table.
        const qsizetype at = bytes.lastIndexOf("startxref");
        ASSERT_GT(at, 0);
        bytes.replace(at, bytes.size() - at, "startxref\n999999\n%%EOF\n");
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    importAndWait(damaged);
    ASSERT_FALSE(state().error);
    EXPECT_EQ(state().items.size(), 5);
    const QString repairedCopy = *state().inputURL;
    // Importing again replaces the document, and the working copy it replaces must be deleted from
    // disk.
    importAndWait(original);
    EXPECT_FALSE(QFile::exists(repairedCopy));
    const QString copyAfterRepair = *state().inputURL;
    select({1});

    // The picked file is never changed; only one working copy is left in the folder.
    EXPECT_EQ(QDir(m_model->workingFolderPath()).entryList(QDir::Files),
              QStringList{QFileInfo(copyAfterRepair).fileName()});

    // A second PDF replaces the edits, selection, undo and result, but keeps the layout.
    m_model->deletePages({0});
    // The export comes after the deletion, because an edit clears a result. The model now holds an
    // edit, an undo record and a result, which the next import must drop.
    showResult();
    importAndWait(picked(QStringLiteral("two.pdf"), 2));
    EXPECT_EQ(state().items.size(), 2);
    EXPECT_FALSE(m_model->hasSelection());
    EXPECT_TRUE(state().recentlyDeletedPages.isEmpty());
    EXPECT_FALSE(state().resultURL);
    EXPECT_EQ(state().viewMode, OrganizerViewMode::List);
    EXPECT_FALSE(QFile::exists(copyAfterRepair));

    // The working folder goes with the screen.
    const QString folder = m_model->workingFolderPath();
    // The folder's path is read before this, since destroying the model is what removes the
    // folder.
    m_model.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(OrganizerModelTest, TurnsCycleForOneTheSelectionOrAll)
{
    loadPages(5);
    // Four quarter turns make 360 degrees, which must be stored as 0 and not count as turned.
    for (int turn = 0; turn < 4; ++turn)
        m_model->rotatePage(0);
    EXPECT_EQ(state().items[0].rotationAngle, 0);
    EXPECT_FALSE(m_model->isTurned(0));

    select({1, 2});
    m_model->rotateSelectedPages();
    EXPECT_EQ(angles(), (QList<int>{0, 90, 90, 0, 0}));
    // The two selected pages go from 90 to 270, while the page at position 4 gets a single turn
    // from its own call.
    m_model->rotateSelectedPages();
    m_model->rotateSelectedPages();
    m_model->rotatePage(4);
    EXPECT_EQ(angles(), (QList<int>{0, 270, 270, 0, 90}));
    // Adds 90 to each angle and wraps: 0 becomes 90, 270 becomes 0 and 90 becomes 180.
    m_model->rotateAllPages();
    EXPECT_EQ(angles(), (QList<int>{90, 0, 0, 90, 180}));
    EXPECT_TRUE(m_model->isTurned(0));
    EXPECT_FALSE(m_model->isTurned(1));

    // Out of range: nothing at all.
    const QList<PDFPageItem> before = state().items;
    m_model->rotatePage(-1);
    // With five pages the last valid position is 4, so -1 and 5 are the nearest positions outside.
    m_model->rotatePage(5);
    EXPECT_EQ(state().items, before);
}

TEST_F(OrganizerModelTest, DuplicatesFollowTheirSourceWithItsTurnAndStayUnselected)
{
    loadPages(3);
    m_model->rotatePage(0);
    select({0, 2});
    m_model->duplicateSelectedPages();
    // Each copy stands right behind its source, not at the end. C moves from position 2 to 3
    // because A' was put in before it, and the selection follows C there.
    EXPECT_EQ(pages(), QStringLiteral("A A' B C C'"));
    EXPECT_EQ(angles(), (QList<int>{90, 90, 0, 0, 0}));
    EXPECT_EQ(selectedPositions(), (QList<int>{0, 3}));
    // The two numbers are the pages of the source document and the pages now listed: 3 and 5.
    EXPECT_EQ(m_model->summaryText(), AppLocalization::format(QStringLiteral("pdf-organizer.summary.format"), {3, 5}));
    // Pages are selected by id, so a copy sharing its source's id could not be selected apart from
    // it.
    EXPECT_NE(state().items[0].id, state().items[1].id);
}

TEST_F(OrganizerModelTest, DeletionUndoAndItsRefusals)
{
    loadPages(5);
    // Deletes and returns the recorded offsets, which are the positions the pages had before the
    // deletion. A refused deletion returns the offsets of the record that is still standing.
    const auto deleteAndRecord = [&](const QList<int>& positions) {
        m_model->deletePages(positions);
        QList<int> offsets;
        for (const DeletedPDFPage& deleted : state().recentlyDeletedPages)
            offsets << deleted.offset;
        return offsets;
    };

    // Positions 1 and 3 of A–E: A C E left, B and D recorded and no longer selected, A still
    // selected; undo puts B and D back unselected.
    select({0, 1, 3});
    // Given in falling order on purpose of the case: both positions refer to the list before
    // anything is removed, so B and D go whatever the order.
    m_model->deletePages({3, 1});
    EXPECT_EQ(pages(), QStringLiteral("A C E"));
    EXPECT_EQ(state().recentlyDeletedPages.size(), 2);
    EXPECT_EQ(selectedPositions(), (QList<int>{0}));
    m_model->undoDeletion();
    EXPECT_EQ(pages(), QStringLiteral("A B C D E"));
    EXPECT_EQ(selectedPositions(), (QList<int>{0}));
    EXPECT_TRUE(state().recentlyDeletedPages.isEmpty());

    // A later deletion replaces the record: only E's removal would be lost, A comes back.
    EXPECT_EQ(deleteAndRecord({4}), (QList<int>{4}));
    EXPECT_EQ(deleteAndRecord({0}), (QList<int>{0}));
    // The record holds just the last deletion, so A returns to the front while E stays gone.
    m_model->undoDeletion();
    EXPECT_EQ(pages(), QStringLiteral("A B C D"));

    // Refused: every page, an empty set, a position outside; the record stays as it was.
    EXPECT_EQ(deleteAndRecord({1}), (QList<int>{1}));
    const QList<DeletedPDFPage> record = state().recentlyDeletedPages;
    // Three pages are left, so {0, 1, 2} would empty the document. {0, 7} mixes a valid position
    // with one outside, and the whole request is refused, not just the bad half.
    for (const QList<int>& refused : {QList<int>{0, 1, 2}, QList<int>{}, QList<int>{0, 7}, QList<int>{-1}}) {
        m_model->deletePages(refused);
        EXPECT_EQ(pages(), QStringLiteral("A C D"));
        EXPECT_EQ(state().recentlyDeletedPages, record);
    }
    // Selecting everything refuses the toolbar deletion too.
    m_model->quickSelect(OrganizerQuickSelection::All);
    EXPECT_TRUE(m_model->allSelected());
    m_model->deleteSelectedPages();
    EXPECT_EQ(pages(), QStringLiteral("A C D"));
    // All but one page can go.
    m_model->quickSelect(OrganizerQuickSelection::Clear);
    select({0, 2});
    m_model->deleteSelectedPages();
    EXPECT_EQ(pages(), QStringLiteral("C"));
    // A document keeps at least one page, so deleting the last one changes nothing.
    m_model->deletePages({0});
    EXPECT_EQ(pages(), QStringLiteral("C"));
}

TEST_F(OrganizerModelTest, UndoAfterAMovePutsPagesBackByPosition)
{
    loadPages(3);
    m_model->deletePages({1});  // A C, record (1, B)
    m_model->movePages({1}, 0); // C A
    EXPECT_EQ(pages(), QStringLiteral("C A"));
    // B returns to its recorded offset 1 in the list as it stands now, between C and A, not beside
    // its old neighbours.
    m_model->undoDeletion();
    EXPECT_EQ(pages(), QStringLiteral("C B A"));

    // An offset past the end lands at the end.
    m_model->deletePages({2}); // C B, record (2, A)
    m_model->deletePages({0}); // B, record (0, C)
    m_model->undoDeletion();
    EXPECT_EQ(pages(), QStringLiteral("C B"));
}

TEST_F(OrganizerModelTest, MovesAndDragsKeepRelativeOrder)
{
    loadPages(5);
    // The target is a gap in the list before the move, from 0 in front of the first page to 5
    // behind the last. Moving {0} to 3 puts A before D, giving B C A D E; moving {1, 3} to 1
    // gathers B and D behind A. Target 6 is no gap of a five-page list.
    const struct {
        QList<int> from;
        int to;
        QString result;
    } drags[] = {
        {{0}, 3, QStringLiteral("B C A D E")},    {{4}, 0, QStringLiteral("E A B C D")},
        {{0, 2}, 5, QStringLiteral("B D E A C")}, {{1, 3}, 1, QStringLiteral("A B D C E")},
        {{2}, 2, QStringLiteral("A B C D E")},    {{0}, 6, QStringLiteral("A B C D E")}, // outside: ignored
    };
    for (const auto& drag : drags) {
        // Each row starts from A to E again, so no row depends on the one before.
        loadPages(5);
        m_model->movePages(drag.from, drag.to);
        EXPECT_EQ(pages(), drag.result) << drag.result.toStdString();
    }

    loadPages(3);
    // A goes from position 0 to 1, then from 1 to 2, giving B A C and then B C A.
    m_model->moveLater(0);
    m_model->moveLater(1);
    EXPECT_EQ(pages(), QStringLiteral("B C A"));
    // A page counts as moved when its position differs from its place in the source: A is source
    // page 0 and now stands at 2. The label counts from 1, so position 2 reads as page 3.
    EXPECT_TRUE(m_model->isMoved(2));
    EXPECT_EQ(OrganizerModel::positionLabel(2),
              AppLocalization::format(QStringLiteral("image-to-pdf.page-number.format"), {3}));
    m_model->moveEarlier(2);
    m_model->moveEarlier(1);
    EXPECT_EQ(pages(), QStringLiteral("A B C"));
    EXPECT_FALSE(m_model->isMoved(0));
    // The first page cannot go earlier nor the last one later; both calls leave the list alone.
    m_model->moveEarlier(0);
    m_model->moveLater(2);
    EXPECT_EQ(pages(), QStringLiteral("A B C"));
}

TEST_F(OrganizerModelTest, ChipsSelectByCurrentPosition)
{
    loadPages(5);
    // The chip that clears is offered while something is selected, so it is absent here and
    // present after the next selection.
    EXPECT_FALSE(m_model->quickSelections().contains(OrganizerQuickSelection::Clear));
    // Odd refers to page numbers counted from 1, so pages 1, 3 and 5 are positions 0, 2 and 4.
    m_model->quickSelect(OrganizerQuickSelection::Odd);
    EXPECT_EQ(selectedPositions(), (QList<int>{0, 2, 4}));
    EXPECT_TRUE(m_model->quickSelections().contains(OrganizerQuickSelection::Clear));
    m_model->quickSelect(OrganizerQuickSelection::Invert);
    EXPECT_EQ(selectedPositions(), (QList<int>{1, 3}));
    // A chip replaces the selection: asking for even pages while they are already selected leaves
    // them selected.
    m_model->quickSelect(OrganizerQuickSelection::Even);
    EXPECT_EQ(selectedPositions(), (QList<int>{1, 3}));

    // After moving page 1 to the end, "odd" takes the pages now at 1, 3, 5.
    m_model->movePages({0}, 5); // B C D E A
    m_model->quickSelect(OrganizerQuickSelection::Odd);
    QList<qint64> sources;
    for (const int p : selectedPositions())
        sources << state().items[p].originalPageIndex;
    // The list is now B C D E A, so positions 0, 2 and 4 hold B, D and A, whose source indexes are
    // 1, 3 and 0.
    EXPECT_EQ(sources, (QList<qint64>{1, 3, 0}));

    loadPages(1);
    // A single page is number 1, so there is no even page to select.
    m_model->quickSelect(OrganizerQuickSelection::Even);
    EXPECT_FALSE(m_model->hasSelection());
}

TEST_F(OrganizerModelTest, EveryListEditClearsTheResultAndSelectingDoesNot)
{
    loadPages(4);
    // These run in order on one model, and the undo entry needs the record left by the deletion
    // before it. Reordering the list could leave undo with nothing to put back.
    const QList<std::pair<const char*, std::function<void()>>> edits = {
        {"rotate one", [&] { m_model->rotatePage(1); }},
        {"rotate all", [&] { m_model->rotateAllPages(); }},
        {"rotate selected", [&] { m_model->rotateSelectedPages(); }},
        {"duplicate", [&] { m_model->duplicateSelectedPages(); }},
        {"delete", [&] { m_model->deletePages({0}); }},
        {"undo", [&] { m_model->undoDeletion(); }},
        {"move earlier", [&] { m_model->moveEarlier(1); }},
        {"move later", [&] { m_model->moveLater(0); }},
        {"drag", [&] { m_model->movePages({0}, 2); }},
    };
    for (const auto& [name, edit] : edits) {
        // Every round needs a new result, because the edit of the round before has cleared the
        // last one.
        showResult();
        m_model->toggleSelection(state().items[0].id);
        m_model->quickSelect(OrganizerQuickSelection::Invert);
        // Selecting, inverting and switching the layout come between the export and the check, so
        // the result must survive them and then fall to the edit.
        m_model->setViewMode(state().viewMode == OrganizerViewMode::Grid ? OrganizerViewMode::List
                                                                         : OrganizerViewMode::Grid);
        ASSERT_TRUE(state().resultURL) << name;
        edit();
        EXPECT_FALSE(state().resultURL) << name;
    }
}

TEST_F(OrganizerModelTest, ExportWritesTheArrangementOnceAndRecordsIt)
{
    loadPages(5);
    m_model->deletePages({1, 3});
    m_model->rotatePage(0);
    m_model->exportPDF();
    m_model->exportPDF(); // a second press while the first runs: ignored
    ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    ASSERT_TRUE(state().resultURL);
    // A single file in the output folder shows that the second press started no export of its own.
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(PDFTestFiles::pageCount(*state().resultURL), 3);
    // The page markers name the source pages, counted from 1. Pages 1, 3 and 5 are what is left
    // after positions 1 and 3 were deleted.
    EXPECT_EQ(PDFTestFiles::contents(*state().resultURL),
              (QList<QByteArray>{"% doc.pdf page 1\n", "% doc.pdf page 3\n", "% doc.pdf page 5\n"}));
    const auto records = ProcessingHistoryStore(m_history->mainContext()).items();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front()->toolID(), OrganizerModel::toolID);

    // Edits while an export runs do not reach it, and its result is not shown against them.
    m_model->exportPDF();
    // Runs straight after the export was started, before any waiting, so the edit falls while the
    // export is still marked as running.
    m_model->rotatePage(1);
    ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    EXPECT_FALSE(state().resultURL);
    // The overtaken export is not cancelled: its file is written and its history record saved,
    // though the screen does not present it.
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(ProcessingHistoryStore(m_history->mainContext()).items().size(), 2);
}

TEST_F(OrganizerModelTest, AHistoryThatCannotSaveShowsAnErrorAndNoResult)
{
    loadPages(2);
    // From here the model's environment returns no history context, which makes the saving step of
    // the export fail.
    m_history.reset();
    exportAndWait();
    ASSERT_TRUE(state().error);
    EXPECT_EQ(state().error->errorCase(), ProcessingError::Case::UnableToWrite);
    EXPECT_FALSE(state().resultURL);
    // The PDF is written before the history is saved, and the failure leaves that file in the
    // output folder.
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files).size(), 1);
}
