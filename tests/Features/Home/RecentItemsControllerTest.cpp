/*
 * Checks the logic behind the recent files screen without a window: real files are written to the
 * export folder, recorded in a SQLite history, and read back through a controller. Files then
 * vanish, get renamed or are deleted, and the controller's lists, counts and selection are
 * compared with what is left on disk and in the history. Two further groups need no database and
 * no files: they derive bar segments from byte totals, and icons, titles and tints from a file
 * name and a tool id.
 */
#include "Core/Services/FileExportService.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Features/Home/RecentFileDescription.h"
#include "Features/Home/RecentItemsController.h"
#include "Features/Home/StorageSummary.h"
#include "Shared/AppTheme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RecentControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If this fails, gtest skips the test body but still runs TearDown(), with m_output still
        // empty; the check there covers that case.
        ASSERT_TRUE(m_dir.isValid());
        m_output = FileExportService::live().directoryPath();
        m_container = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        HistoryContainer::setShared(m_container.get());
    }
    void TearDown() override
    {
        // Cleared while the container is still alive: members are destroyed only after TearDown(),
        // and the shared pointer must not outlast the object it points to.
        HistoryContainer::setShared(nullptr);
        // An empty path would name the working folder: never remove that.
        if (!m_output.isEmpty())
            QDir(m_output).removeRecursively();
    }
    // Records a new output file of `size` bytes under `name`; returns its path.
    QString record(const QString& name, qint64 size = 16, const QString& tool = QStringLiteral("pdf-compress"))
    {
        const QString path = QDir(m_output).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
        // Closed before it is recorded, so the bytes have left the write buffer by the time
        // anything reads the file or its size.
        f.close();
        ProcessingHistoryStore(m_container->mainContext()).record({path}, tool);
        return path;
    }
    // Returns file names, not full paths. As a set it ignores the order of the items, and it would
    // also hide duplicates.
    QSet<QString> paths(const QList<ProcessedItemPtr>& items)
    {
        QSet<QString> set;
        for (const auto& item : items)
            set.insert(item->fileName());
        return set;
    }

    QTemporaryDir m_dir;
    QString m_output;
    std::unique_ptr<HistoryContainer> m_container;
};

} // namespace

TEST_F(RecentControllerTest, FilterCategoriesCountAndListByExtension)
{
    // "b.PNG" shows that the case of the extension does not matter. Text and audio have no filter
    // of their own and fall under Others.
    for (const char* name : {"a.pdf", "b.PNG", "c.webp", "d.mp4", "e.zip", "f.txt", "g.wav"})
        record(QString::fromLatin1(name));
    RecentItemsController c(&m_container->mainContext());
    struct Case {
        ProcessedFileCategory category;
        QSet<QString> names;
    };
    const QList<Case> cases = {
        {ProcessedFileCategory::All, {"a.pdf", "b.PNG", "c.webp", "d.mp4", "e.zip", "f.txt", "g.wav"}},
        {ProcessedFileCategory::Documents, {"a.pdf"}},
        {ProcessedFileCategory::Images, {"b.PNG", "c.webp"}},
        {ProcessedFileCategory::Videos, {"d.mp4"}},
        {ProcessedFileCategory::Others, {"e.zip", "f.txt", "g.wav"}},
    };
    for (const Case& test : cases) {
        c.setFilter(test.category);
        EXPECT_EQ(paths(c.filteredItems()), test.names)
            << ProcessedFileCategories::rawValue(test.category).toStdString();
        // The set comparison above cannot notice an item listed twice; the count can.
        EXPECT_EQ(c.count(test.category), test.names.size());
    }
}

TEST_F(RecentControllerTest, SelectAllComparesSetsAndSelectionSpansFilters)
{
    QList<QString> docs, images;
    for (int i = 0; i < 3; ++i) {
        docs.append(record(QStringLiteral("doc%1.pdf").arg(i)));
        images.append(record(QStringLiteral("img%1.png").arg(i)));
    }
    RecentItemsController c(&m_container->mainContext());
    c.setSelecting(true);
    c.setFilter(ProcessedFileCategory::Documents);
    c.toggleSelectAll();
    EXPECT_EQ(c.selectedFilePaths(), QSet<QString>(docs.begin(), docs.end()));

    // Three documents selected under an images filter of three: as many, not the same.
    c.setFilter(ProcessedFileCategory::Images);
    EXPECT_FALSE(c.selectsExactlyFiltered());
    // The selection is a set of paths held apart from the filter, so changing the filter neither
    // drops nor adds anything.
    EXPECT_EQ(c.selectedItems().size(), 3); // the hidden selection still counts
    // The selected set differs from the filtered one, so this replaces the three documents with
    // the three images instead of clearing or adding. The next call finds the two sets equal and
    // clears the selection.
    c.toggleSelectAll();
    EXPECT_EQ(c.selectedFilePaths(), QSet<QString>(images.begin(), images.end()));
    EXPECT_TRUE(c.selectsExactlyFiltered());
    c.toggleSelectAll();
    EXPECT_TRUE(c.selectedFilePaths().isEmpty());

    // Selected under images, deleted under documents: the images go.
    c.toggleSelection(images[0]);
    c.setFilter(ProcessedFileCategory::Documents);
    // Deletion takes two steps: requestDeletion() marks the items as pending and returns true, and
    // deletePendingItems() removes them. What goes is the list handed over here, whatever the
    // filter shows; one of three images is deleted, so 2 remain.
    ASSERT_TRUE(c.requestDeletion(c.selectedItems()));
    c.deletePendingItems();
    EXPECT_FALSE(QFile::exists(images[0]));
    EXPECT_TRUE(c.selectedFilePaths().isEmpty());
    EXPECT_EQ(c.count(ProcessedFileCategory::Images), 2);

    // Leaving selection mode empties the selection.
    c.toggleSelection(docs[0]);
    c.setSelecting(false);
    c.setSelecting(true);
    EXPECT_TRUE(c.selectedFilePaths().isEmpty());
    // With no items there is nothing to confirm, so the request is turned down.
    EXPECT_FALSE(c.requestDeletion({}));
}

TEST_F(RecentControllerTest, MissingFilesAreHiddenThenPrunedButNotWhileTheOutputFolderIsMissing)
{
    const QString kept = record(QStringLiteral("kept.pdf"));
    const QString gone = record(QStringLiteral("gone.pdf"));
    RecentItemsController c(&m_container->mainContext());
    QFile::remove(gone);
    c.refresh();
    // refresh() only hides the lost file: availableItems() skips it, while items() still holds
    // both records.
    EXPECT_EQ(paths(c.availableItems()), QSet<QString>{QStringLiteral("kept.pdf")});
    EXPECT_EQ(c.items().size(), 2);

    // The whole output folder gone for a moment (unmounted, recreated): nothing is pruned.
    const QString aside = m_output + QStringLiteral("-aside");
    // Now kept.pdf cannot be found either. Pruning by missing file alone would drop both records,
    // so a missing folder has to stop it altogether.
    ASSERT_TRUE(QDir().rename(m_output, aside));
    EXPECT_EQ(c.removeUnavailableItems(), 0);
    EXPECT_EQ(m_container->mainContext().fetchAll().size(), 2);
    ASSERT_TRUE(QDir().rename(aside, m_output));

    EXPECT_EQ(c.removeUnavailableItems(), 1);
    // Opens the same database file through a second container, which shows that the removal was
    // saved and not just made in the first one's memory.
    EXPECT_EQ(paths(HistoryContainer(m_container->databasePath()).mainContext().fetchAll()),
              QSet<QString>{QStringLiteral("kept.pdf")});
    EXPECT_TRUE(QFile::exists(kept));
}

TEST_F(RecentControllerTest, RenameAndDeleteFailuresBecomeUnableToWrite)
{
    const QString first = record(QStringLiteral("first.pdf"));
    record(QStringLiteral("taken.pdf"));
    RecentItemsController c(&m_container->mainContext());
    ProcessedItemPtr item;
    for (const auto& candidate : c.availableItems())
        if (candidate->filePath() == first)
            item = candidate;
    ASSERT_TRUE(item);
    // The name is given without its extension, which is added back: "taken" collides with
    // taken.pdf, just as "renamed" below becomes renamed.pdf. The null and blank names leave
    // nothing to use, and "a/b" contains a path separator.
    for (const QString& name : {QString(), QStringLiteral("   "), QStringLiteral("taken"), QStringLiteral("a/b")}) {
        try {
            c.rename(item, name);
            // Reached only when rename() returns normally, which would otherwise let a wrongly
            // accepted name pass unnoticed.
            ADD_FAILURE() << "renamed to " << name.toStdString();
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error.errorCase(), ProcessingError::Case::UnableToWrite) << name.toStdString();
        }
    }
    c.setSelecting(true);
    c.toggleSelection(first);
    c.rename(item, QStringLiteral("renamed"));
    EXPECT_TRUE(QFile::exists(QDir(m_output).filePath(QStringLiteral("renamed.pdf"))));
    // The rename updates the item object itself, so filePath() already gives the new path here.
    // The selection is keyed by path and has to be moved from the old one to match.
    EXPECT_TRUE(c.isSelected(item->filePath())); // the selection follows the new name
}

TEST(StorageSummaryTest, SegmentsFollowTheShareRules)
{
    // The fields are the item count, the total bytes, then the bytes per category, documents
    // first. A single category with the full share is drawn 298 wide in a bar of 300.
    StorageSummary onlyPdf{1, 1000, 1000, 0, 0, 0};
    ASSERT_EQ(onlyPdf.segments(300).size(), 1);
    EXPECT_DOUBLE_EQ(onlyPdf.segments(300).first().width, 298);
    EXPECT_EQ(onlyPdf.legendCategories(), QList<ProcessedFileCategory>{ProcessedFileCategory::Documents});

    // 1 KB beside 1 GB: no segment, still in the legend.
    StorageSummary tiny{2, 1'000'001'000, 1'000'000'000, 1000, 0, 0};
    // The share is about 0.0001 percent, far under the half percent a segment needs. The legend
    // asks only whether a category has any bytes.
    EXPECT_EQ(tiny.segments(300).size(), 1);
    EXPECT_EQ(tiny.legendCategories().size(), 2);

    // Just above half a percent of a narrow bar: at least 4 wide.
    StorageSummary small{2, 1000, 994, 6, 0, 0};
    ASSERT_EQ(small.segments(100).size(), 2);
    // 6 of 1000 bytes is 0.6 percent, just over the limit. On a bar of 100 that would be 0.6 wide,
    // so it is raised to 4.
    EXPECT_DOUBLE_EQ(small.segments(100).last().width, 4);

    // Three items of zero bytes: the total is 0, so there is no share to work out and both lists
    // stay empty.
    StorageSummary empty{3, 0, 0, 0, 0, 0};
    EXPECT_TRUE(empty.segments(300).isEmpty());
    EXPECT_TRUE(empty.legendCategories().isEmpty());
}

TEST(RecentFileDescriptionTest, UnknownToolsFallBackByExtension)
{
    struct Case {
        const char* file;
        const char* icon;
        bool titleIsFileName;
    };
    // These paths do not exist, so the answers rest on the name alone. The extension is matched
    // without regard to case, and .webp gets the plain "doc" icon here although the filter counts
    // it as an image.
    for (const Case& test :
         {Case{"x.PDF", "doc.richtext", false}, Case{"x.txt", "doc", true}, Case{"x.wav", "waveform", true},
          Case{"x.webp", "doc", true}, Case{"x.mov", "video", false}, Case{"x.zip", "archivebox", false}}) {
        ProcessedItem item(QStringLiteral("/nowhere/") + QString::fromLatin1(test.file), QStringLiteral("no-such-tool"),
                           QDateTime::currentDateTime(), 0);
        EXPECT_EQ(RecentFileDescription::iconSystemName(item), QString::fromLatin1(test.icon)) << test.file;
        EXPECT_EQ(RecentFileDescription::operationTitle(item) == item.fileName(), test.titleIsFileName) << test.file;
        EXPECT_EQ(RecentFileDescription::iconTint(item), AppTheme::srgb(0.18, 0.48, 0.96));
    }
    // A known tool wins over the extension: this .txt takes the icon and accent of pdf-compress
    // instead of the "doc" fallback.
    ProcessedItem known(QStringLiteral("/nowhere/x.txt"), QStringLiteral("pdf-compress"), QDateTime::currentDateTime(),
                        0);
    const auto tool = ToolDefinition::lookup(u"pdf-compress");
    ASSERT_TRUE(tool);
    EXPECT_EQ(RecentFileDescription::iconSystemName(known), tool->systemImage);
    EXPECT_EQ(RecentFileDescription::iconTint(known), AppTheme::accent(tool->category));
}
