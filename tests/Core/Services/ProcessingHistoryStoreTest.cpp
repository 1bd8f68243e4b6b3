/*
 * Exercises the record of processed files against a real SQLite database and real files in a
 * temporary folder. A fixture supplies both, and each test records files, renames or deletes them
 * through a store, then compares three views: the items in memory, the entries on disk and the
 * rows a second container reads back. Stores are made anew for each call, so what they share is
 * the main context of the fixture's container. The failure tests make the database or the file
 * system refuse a step and check what remains on either side. The last tests open containers
 * directly on damaged, truncated, unchanged and older database files.
 */
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The output folder is a subfolder of the temporary one, and the database lies beside it. Tests
// can therefore put a file outside the output folder, and a listing of that folder shows no
// database files.
class HistoryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs without its folder.
        ASSERT_TRUE(m_dir.isValid());
        m_output = m_dir.filePath(QStringLiteral("Processed Files"));
        QDir().mkpath(m_output);
        m_container = std::make_unique<HistoryContainer>(databasePath());
    }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("history.sqlite")); }
    // Opening for writing truncates, so calling this again with the same name replaces the file
    // with one of the new size. The default of 16 bytes is what the stored size is compared with
    // later.
    QString output(const QString& name, qint64 size = 16) const
    {
        const QString path = QDir(m_output).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
        return path;
    }
    // Returned by value and used as a temporary: store().record(...) followed by store().items()
    // are two stores that see the same records through the shared main context.
    ProcessingHistoryStore store() { return ProcessingHistoryStore(m_container->mainContext(), m_output); }
    // Reopens the database, as a restart would.
    QList<ProcessedItemPtr> reopenedItems()
    {
        // The fixture's own container stays open meanwhile. This second connection reads the file,
        // so a change held only in the first context does not show up here.
        HistoryContainer again(databasePath());
        return again.mainContext().fetchAll();
    }
    // Returns the item the history itself holds, not a copy made for the test, so a later rename
    // can be observed on it. Names should differ within a test, since the first match wins;
    // nullptr means the record was not listed.
    ProcessedItemPtr recordOne(const QString& name)
    {
        store().record({output(name)}, QStringLiteral("pdf-compress"));
        for (const auto& item : store().items())
            if (item->fileName() == name)
                return item;
        return nullptr;
    }

    // From now on the database itself refuses to change or delete rows (a trigger, made
    // through a connection of the test's own), as a full disk or a locked file would.
    void refuseWrites()
    {
        // A connection name of its own keeps this apart from other connections. The inner block
        // makes the database handle and the queries go out of scope before removeDatabase, which
        // must not be called while they still use the connection.
        const QString name = QStringLiteral("history-refuser");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(databasePath());
            ASSERT_TRUE(db.open());
            // The event fills both places in the statement, giving refuse_UPDATE BEFORE UPDATE and
            // refuse_DELETE BEFORE DELETE. INSERT is not covered, so new records could still be
            // added. Triggers are part of the database file and so also bind the container's
            // connection.
            for (const char* event : {"UPDATE", "DELETE"}) {
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON processed_item "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                       .arg(QString::fromLatin1(event))))
                    << q.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Hidden entries are included so that a file set aside under a hidden name would be noticed,
    // and sorting by name lets two listings be compared directly.
    QStringList outputEntries() const
    {
        return QDir(m_output).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }

    // Declared before the container, so it is destroyed after it: the database is closed before
    // the folder is removed.
    QTemporaryDir m_dir;
    QString m_output;
    std::unique_ptr<HistoryContainer> m_container;
};

} // namespace

TEST_F(HistoryStoreTest, RecordSharesOneTimeAndListsNewestFirst)
{
    store().record({output(QStringLiteral("old.pdf"))}, QStringLiteral("pdf-compress"));
    // Keeps the two calls apart in time; with equal times the newest-first order would not be
    // determined.
    QThread::msleep(5);
    store().record({output(QStringLiteral("a.png")), output(QStringLiteral("b.png")), output(QStringLiteral("c.png"))},
                   QStringLiteral("image-format"));
    const auto items = store().items();
    ASSERT_EQ(items.size(), 4);
    // The three images come from one record call and must carry the very same time. The order
    // among them is left unchecked for that reason; only old.pdf has a fixed place, the last.
    EXPECT_EQ(items[0]->createdAt(), items[1]->createdAt());
    EXPECT_EQ(items[1]->createdAt(), items[2]->createdAt());
    EXPECT_EQ(items[3]->fileName(), u"old.pdf");
    EXPECT_EQ(items[0]->toolID(), u"image-format");
    EXPECT_EQ(items[0]->storedFileSize(), 16);
    const auto persisted = reopenedItems();
    ASSERT_EQ(persisted.size(), 4);
    EXPECT_EQ(persisted[3]->fileName(), u"old.pdf");
    // Exact equality: the time must come back from the database without losing precision.
    EXPECT_EQ(persisted[0]->createdAt(), items[0]->createdAt());
}

// Runs each typed name through record and rename. An accepted name must move the file within its
// folder and update the item; a refused one must leave both untouched.
TEST_F(HistoryStoreTest, RenameTable)
{
    struct Case {
        const char* file;
        const char* typed;
        const char* result; // empty: refused
        // Set for the rows with an empty result, and it decides which branch the loop takes.
        std::optional<ProcessingError::Case> error;
    };
    using E = ProcessingError::Case;
    // Surrounding white space goes and the file's own extension is put back: "  Summary \n" gives
    // Summary.pdf. A typed extension equal to it apart from case is not doubled, so Summary2.PDF
    // gives Summary2.pdf, while a different one stays part of the name, as in Summary3.docx.pdf.
    // If nothing is left the error is NoInput; separators and the dot names give UnableToWrite. A
    // file without an extension takes the typed name whole, so notes becomes notes.txt.
    const Case cases[] = {
        {"report-1.pdf", "  Summary \n", "Summary.pdf", {}},
        {"report-2.pdf", "Summary2.PDF", "Summary2.pdf", {}},
        {"report-3.pdf", "Summary3.docx", "Summary3.docx.pdf", {}},
        {"report-4.pdf", ".pdf", "", E::NoInput},
        {"report-5.pdf", "   ", "", E::NoInput},
        {"report-6.pdf", "a/b", "", E::UnableToWrite},
        {"report-7.pdf", "../escape", "", E::UnableToWrite},
        {"notes", "notes.txt", "notes.txt", {}},
        {"notes2", "..", "", E::UnableToWrite},
        {"notes3", ".", "", E::UnableToWrite},
    };
    for (const Case& c : cases) {
        const ProcessedItemPtr item = recordOne(QString::fromUtf8(c.file));
        ASSERT_TRUE(item) << c.file;
        // Taken before the call, because a successful rename changes the path in the item.
        const QString before = item->filePath();
        QString typed = QString::fromUtf8(c.typed);
        if (c.error) {
            try {
                store().rename(item, typed);
                // Reached only if rename did not throw; without it a wrongly accepted name would
                // pass unnoticed.
                ADD_FAILURE() << c.typed << " was accepted";
            } catch (const ProcessingError& e) {
                EXPECT_EQ(e.errorCase(), *c.error) << c.typed;
            }
            EXPECT_EQ(item->filePath(), before);
            EXPECT_TRUE(QFile::exists(before));
        } else {
            const QString result = store().rename(item, typed);
            EXPECT_EQ(QFileInfo(result).fileName(), QString::fromUtf8(c.result)) << c.typed;
            EXPECT_EQ(QFileInfo(result).absolutePath(), QFileInfo(before).absolutePath());
            EXPECT_TRUE(QFile::exists(result));
            EXPECT_FALSE(QFile::exists(before));
            EXPECT_EQ(item->filePath(), result);
            EXPECT_EQ(item->fileName(), QString::fromUtf8(c.result));
        }
    }
    // A name with NUL inside.
    const ProcessedItemPtr item = recordOne(QStringLiteral("nul.pdf"));
    // A QString can hold a NUL, but a system call ends the path there, so this name would turn
    // into plain "a" on disk.
    EXPECT_THROW(store().rename(item, QStringLiteral("a") + QChar(0) + QStringLiteral("b")), ProcessingError);
    // Renames were saved.
    bool found = false;
    for (const auto& r : reopenedItems())
        found |= r->fileName() == u"Summary.pdf";
    EXPECT_TRUE(found);
}

// The target two.pdf exists on disk but was never recorded, so the refusal has to come from
// looking at the folder and not at the history.
TEST_F(HistoryStoreTest, RenameNeverOverwritesAndSameNameChangesNothing)
{
    const ProcessedItemPtr item = recordOne(QStringLiteral("one.pdf"));
    // Three bytes against the 16 of one.pdf: the size tells afterwards whether the file was
    // replaced.
    const QString other = output(QStringLiteral("two.pdf"), 3);
    // EXPECT_THROW checks just the type, so the inner handler looks at the error case and throws
    // on for the outer check.
    EXPECT_THROW(
        {
            try {
                store().rename(item, QStringLiteral("two"));
            } catch (const ProcessingError& e) {
                EXPECT_EQ(e.errorCase(), ProcessingError::Case::UnableToWrite);
                throw;
            }
        },
        ProcessingError);
    EXPECT_EQ(QFileInfo(other).size(), 3);
    EXPECT_TRUE(QFile::exists(item->filePath()));

    // Created after the refused rename, so it counts signals of the rename to the same name alone.
    QSignalSpy spy(&m_container->mainContext(), &HistoryContext::changed);
    EXPECT_EQ(store().rename(item, QStringLiteral("one.pdf")), item->filePath());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(m_container->mainContext().hasChanges());
}

TEST_F(HistoryStoreTest, RenameOfAMissingFileChangesOnlyTheRecord)
{
    const ProcessedItemPtr item = recordOne(QStringLiteral("gone.pdf"));
    QFile::remove(item->filePath());
    // With no file to move, the new name is still completed to kept.pdf and stored, and no file is
    // created under it.
    const QString result = store().rename(item, QStringLiteral("kept"));
    EXPECT_TRUE(result.endsWith(u"/kept.pdf"));
    EXPECT_FALSE(QFile::exists(result));
    EXPECT_EQ(item->fileName(), u"kept.pdf");
}

TEST_F(HistoryStoreTest, RenameTouchesOnlyFilesOfTheOutputFolder)
{
    const QString outside = m_dir.filePath(QStringLiteral("user-document.pdf"));
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    // Recording accepts a path outside the output folder; the limit is applied when the file would
    // be renamed.
    store().record({outside}, QStringLiteral("t"));
    const ProcessedItemPtr item = store().items().first();
    try {
        store().rename(item, QStringLiteral("renamed"));
        ADD_FAILURE() << "a file outside the output folder was renamed";
    } catch (const ProcessingError& e) {
        EXPECT_EQ(e.errorCase(), ProcessingError::Case::UnableToWrite);
    }
    EXPECT_TRUE(QFile::exists(outside));
    // The accepted name would have been completed with the extension, so this is the path to look
    // for.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("renamed.pdf"))));
    EXPECT_EQ(item->filePath(), outside);
    // The refusal must come before the item is touched, or be undone, so that a later save does
    // not write a half-made rename.
    EXPECT_FALSE(m_container->mainContext().hasChanges());
}

TEST_F(HistoryStoreTest, RefusedSavesLeaveDiskAndHistoryAsTheyWere)
{
    const ProcessedItemPtr renamed = recordOne(QStringLiteral("keep-name.pdf"));
    store().record({output(QStringLiteral("a.pdf")), output(QStringLiteral("b.pdf"))}, QStringLiteral("t"));
    // Listed before the triggers are added; the comparison below needs the state in which the last
    // permitted save left the folder.
    const QStringList before = outputEntries();
    refuseWrites();

    const QString oldPath = renamed->filePath();
    // The rename touches both the file and its row. When the row cannot be updated, the file has
    // to be found under its old name and the item has to show it too.
    EXPECT_THROW(store().rename(renamed, QStringLiteral("new-name")), HistoryStoreError);
    EXPECT_TRUE(QFile::exists(oldPath));
    EXPECT_EQ(renamed->filePath(), oldPath);
    EXPECT_EQ(renamed->fileName(), u"keep-name.pdf");

    // Deletion must be reversible until the save succeeds: had the files been removed for good
    // first, the refused save would leave three records without files.
    EXPECT_THROW(store().deleteItems(store().items()), HistoryStoreError);
    EXPECT_EQ(outputEntries(), before) << "every file back under its own name, nothing set aside left";
    EXPECT_EQ(store().items().size(), 3);

    // The context could look right while the file differs, so the rows are read again through
    // another connection.
    QStringList persisted;
    for (const auto& r : reopenedItems())
        persisted << r->fileName();
    persisted.sort();
    EXPECT_EQ(persisted,
              (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("keep-name.pdf")}));
}

TEST_F(HistoryStoreTest, DeleteRemovesFilesAndRecords)
{
    store().record({output(QStringLiteral("a.pdf")), output(QStringLiteral("b.pdf"))}, QStringLiteral("t"));
    const auto items = store().items();
    // The path is kept as text because the item is deleted before the check.
    const QString a = items[0]->filePath();
    QFile::remove(items[1]->filePath()); // already gone: deleted without complaint
    store().deleteItems(items);
    EXPECT_TRUE(store().items().isEmpty());
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(reopenedItems().isEmpty());
}

TEST_F(HistoryStoreTest, DeleteKeepsAFileAnotherRecordStillNames)
{
    // One cut-out, recorded twice: the first deletion keeps the file for the second record,
    // the last one takes it; two records of one file in one deletion remove it once.
    const QString shared = output(QStringLiteral("cutout.png"));
    store().record({shared}, QStringLiteral("image-background-removal"));
    store().record({shared}, QStringLiteral("background-replacement"));
    store().record({shared}, QStringLiteral("background-replacement"));
    auto items = store().items();
    // Recording the same path again adds a record and does not merge it with the earlier one.
    ASSERT_EQ(items.size(), 3);
    // Two records still name the file after this, so it stays; the next call removes both of them
    // and with them the last reason to keep it.
    store().deleteItems({items[0]});
    EXPECT_TRUE(QFile::exists(shared));
    EXPECT_EQ(store().items().size(), 2);
    store().deleteItems(store().items());
    EXPECT_FALSE(QFile::exists(shared));
    EXPECT_TRUE(store().items().isEmpty());
    EXPECT_TRUE(outputEntries().isEmpty()) << "nothing left set aside";
}

TEST_F(HistoryStoreTest, DeleteLeavesFilesOutsideTheOutputFolderAlone)
{
    const QString outside = m_dir.filePath(QStringLiteral("user-document.pdf"));
    {
        QFile f(outside);
        f.open(QIODevice::WriteOnly);
        f.write("precious");
    }
    store().record({outside}, QStringLiteral("t"));
    // A link inside the output folder is removed as a link; its target stays.
    const QString link = QDir(m_output).filePath(QStringLiteral("link.pdf"));
    // The link's own path lies in the output folder although its target does not. Judging by the
    // resolved path would leave the link in place, and deleting through it would take the user's
    // file.
    ASSERT_TRUE(QFile::link(outside, link));
    store().record({link}, QStringLiteral("t"));
    store().deleteItems(store().items());
    EXPECT_TRUE(store().items().isEmpty());
    EXPECT_TRUE(QFile::exists(outside));
    // Asks about the entry itself. QFile::exists follows links, so it would also be false for a
    // link left behind with its target gone.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// Unlike a refused save, a file that cannot be removed does not undo what was finished before it:
// the earlier file and its record are gone, while the failing one and those after it keep both.
TEST_F(HistoryStoreTest, DeleteFailingPartWayKeepsDiskAndHistoryConsistent)
{
    // The second output is a non-empty folder made read-only at the parent level.
    store().record({output(QStringLiteral("first.pdf"))}, QStringLiteral("t"));
    const QString lockedDir = QDir(m_output).filePath(QStringLiteral("locked"));
    QDir().mkpath(lockedDir);
    const QString second = QDir(lockedDir).filePath(QStringLiteral("second.pdf"));
    {
        QFile f(second);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    store().record({second}, QStringLiteral("t"));
    store().record({output(QStringLiteral("third.pdf"))}, QStringLiteral("t"));
    // An immutable file cannot be unlinked even by root; fall back to a read-only folder
    // where the file system does not support the flag.
    const bool immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), second}) == 0;
    if (!immutable) {
        // Root is not held back by folder permissions, so the fallback would not make the deletion
        // fail.
        if (::geteuid() == 0)
            GTEST_SKIP() << "needs chattr +i when running as root";
        ::chmod(QFile::encodeName(lockedDir).constData(), 0555);
    }

    // Puts the file that fails in the middle. The order of items() is newest first, which would
    // start with third.pdf and not show what happens to a file deleted before the failure.
    QList<ProcessedItemPtr> ordered;
    for (const QString& name : {QStringLiteral("first.pdf"), QStringLiteral("second.pdf"), QStringLiteral("third.pdf")})
        for (const auto& item : store().items())
            if (item->fileName() == name)
                ordered << item;
    ASSERT_EQ(ordered.size(), 3);
    EXPECT_THROW(store().deleteItems(ordered), FileSystemError);

    // Undone before the checks, because neither the file nor its folder could be removed with the
    // temporary folder otherwise.
    if (immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), second});
    else
        ::chmod(QFile::encodeName(lockedDir).constData(), 0755);

    EXPECT_FALSE(QFile::exists(ordered[0]->filePath()));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(ordered[2]->filePath()));
    QStringList persisted;
    for (const auto& r : reopenedItems())
        persisted << r->fileName();
    persisted.sort();
    // Rows match the disk: first.pdf has neither file nor record, the other two have both.
    EXPECT_EQ(persisted, (QStringList{QStringLiteral("second.pdf"), QStringLiteral("third.pdf")}));
}

TEST_F(HistoryStoreTest, RemoveUnavailableItems)
{
    store().record({output(QStringLiteral("x.pdf")), output(QStringLiteral("y.pdf"))}, QStringLiteral("t"));
    // With both files present there is nothing to drop, and the context must not be left with
    // unsaved changes either.
    EXPECT_EQ(store().removeUnavailableItems(), 0);
    EXPECT_FALSE(m_container->mainContext().hasChanges());
    QFile::remove(QDir(m_output).filePath(QStringLiteral("x.pdf")));
    // The result is the number of records dropped, here the one for x.pdf, and the removal is
    // already saved when the call returns.
    EXPECT_EQ(store().removeUnavailableItems(), 1);
    ASSERT_EQ(reopenedItems().size(), 1);
    EXPECT_EQ(reopenedItems()[0]->fileName(), u"y.pdf");
}

TEST_F(HistoryStoreTest, ChangedSizeIsSavedWithTheNextSave)
{
    const QString path = QDir(m_output).filePath(QStringLiteral("late.pdf"));
    store().record({path}, QStringLiteral("t")); // no file yet: size 0
    output(QStringLiteral("late.pdf"), 40);
    // Asking for the size looks at the file, finds 40 in place of the recorded 0 and notes it in
    // the item. That is why the context has changes on the next line, though nothing is written
    // until save.
    EXPECT_EQ(store().items()[0]->fileSize(), 40);
    EXPECT_TRUE(m_container->mainContext().hasChanges());
    m_container->mainContext().save();
    EXPECT_EQ(reopenedItems()[0]->storedFileSize(), 40);
}

TEST(HistoryContainer, DamagedDatabaseFailsAtOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(8192, '\x5a'));
    }
    // SQLite does not read the file's content when it opens a connection, so damage would normally
    // surface at the first query. The constructor must therefore touch the content itself to fail
    // here.
    EXPECT_THROW(HistoryContainer container(path), HistoryStoreError);
    // A folder where the database file should be.
    const QString folder = dir.filePath(QStringLiteral("folder.sqlite"));
    QDir().mkpath(folder);
    EXPECT_THROW(HistoryContainer container(folder), HistoryStoreError);
}

TEST(HistoryContainer, TruncatedDatabaseFailsAtOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        HistoryContainer container(path);
        ProcessingHistoryStore store(container.mainContext(), dir.path());
        QStringList paths;
        // Enough long paths to fill many pages, so the cut below takes away real content. The
        // files themselves do not exist; recording does not need them.
        for (int i = 0; i < 400; ++i)
            paths << dir.filePath(QStringLiteral("file-%1-with-a-long-name-to-fill-pages.pdf").arg(i));
        store.record(paths, QStringLiteral("t"));
    }
    QFile f(path);
    ASSERT_GT(f.size(), 8192);
    // The header at the start survives, so the file still looks like a database. The extra 100
    // bytes put the cut inside a page: with 4096-byte pages, 40960 bytes become 20580, five whole
    // pages and a fragment.
    ASSERT_TRUE(f.resize(f.size() / 2 + 100));
    f.close();
    EXPECT_THROW(HistoryContainer container(path), HistoryStoreError);
}

// A history opened again as it is leaves its file as it was: SQLite's change counter (bytes 24
// to 27 of the header) does not move, so starting the program writes and syncs nothing. A new
// file gets the table and the schema version, and a file of an older version the new version.
TEST(HistoryContainer, OpeningAnUnchangedHistoryWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    // Gives an empty array if the file cannot be opened, which the size assertion below catches
    // before the bytes are compared.
    const auto header = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(100) : QByteArray();
    };
    // Reads the version through a separate connection and only queries, so it does not itself move
    // the change counter. It gives -1 on failure, and SQLite's default is 0; the check for more
    // than 0 rules out both.
    const auto userVersion = [&path] {
        const QString name = QStringLiteral("history-version-check");
        int version = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(QStringLiteral("PRAGMA user_version"), db);
                if (q.next())
                    version = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return version;
    };
    {
        HistoryContainer container(path);
        ProcessingHistoryStore store(container.mainContext(), dir.path());
        store.record({dir.filePath(QStringLiteral("a.pdf"))}, QStringLiteral("t"));
    }
    const int current = userVersion();
    EXPECT_GT(current, 0);
    const QByteArray before = header();
    ASSERT_EQ(before.size(), 100);
    // Opened twice, and read each time, so that a write made on every start would show as a moved
    // counter.
    for (int i = 0; i < 2; ++i) {
        HistoryContainer container(path);
        EXPECT_EQ(container.mainContext().fetchAll().size(), 1);
    }
    EXPECT_EQ(header().mid(24, 4).toHex(), before.mid(24, 4).toHex());

    // An older file is brought to the current version, its records kept.
    {
        const QString name = QStringLiteral("history-downgrade");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(current - 1)));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    {
        HistoryContainer container(path);
        EXPECT_EQ(container.mainContext().fetchAll().size(), 1);
    }
    EXPECT_EQ(userVersion(), current);
}
