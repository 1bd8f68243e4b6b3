/*
 * Exercises BatchRenameModel from the text typed as a start number to finished copies and history
 * records. The fixture creates real files in a temporary directory and points the exporter at a
 * subfolder of it. A test sets the paths and the configuration, calls rename() and waits for
 * isProcessing to drop before it reads the results. The checks tie the stages together: the names
 * previewed are the names written, a finished run adds one record per file, and a cancelled run
 * adds neither records nor folders.
 */
#include "Features/Conversion/BatchRenameModel.h"

#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class BatchRenameModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // This setting is static and outlasts the fixture, so TearDown replaces it with an empty
        // function.
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        BatchRenameModel::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        m_model = std::make_unique<BatchRenameModel>(environment);
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }
    QString file(const QString& name)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file contains its own name, so no two of them have the same content.
        f.write(name.toUtf8());
        return f.fileName();
    }

    // The order matters on destruction: the model goes before the history its environment points
    // to, and the directory with the database goes last.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<BatchRenameModel> m_model;
};

} // namespace

TEST_F(BatchRenameModelTest, StartNumberKeepsTheLastValidEntry)
{
    // The entries run in order on one model, so the first sets 7 and the refused ones must leave
    // it alone. A leading space is refused while a plus sign is accepted. Twenty nines exceed the
    // 64-bit range, whose largest value is the last entry.
    const QList<std::pair<QString, qint64>> entries = {{"7", 7},
                                                       {"", 7},
                                                       {"0", 7},
                                                       {"-4", 7},
                                                       {" 3", 7},
                                                       {"x1", 7},
                                                       {"99999999999999999999", 7},
                                                       {"+12", 12},
                                                       {"9223372036854775807", 9223372036854775807LL}};
    for (const auto& [text, start] : entries) {
        m_model->setStartAtText(text);
        EXPECT_EQ(m_model->state().config.startAt, start) << text.toStdString();
        // The text stays as typed even when its number is refused.
        EXPECT_EQ(m_model->state().startAtText, text);
    }
    // A start whose later numbers pass the 64-bit range shows no preview.
    m_model->setPaths({"/a.txt", "/b.txt"});
    // The start is still 9223372036854775807 from the last entry. The first file could take that
    // number but the second would need one more, so the whole preview is empty, not cut short.
    EXPECT_TRUE(m_model->namePreview().isEmpty());
}

TEST_F(BatchRenameModelTest, SortsNaturallyAndRunsExactlyThePreview)
{
    QStringList paths;
    for (const char* name : {"part100.bin", "Part2.bin", "part99.bin", "part10.bin", "part1.bin"})
        paths << file(name);
    m_model->setPaths(paths);
    m_model->sortByName(true);
    QStringList names;
    for (const QString& path : m_model->state().paths)
        names << QFileInfo(path).fileName();
    // Digits compare as numbers and case is ignored. Plain character order would put Part2 first
    // and part100 before part99.
    EXPECT_EQ(names, QStringList({"part1.bin", "Part2.bin", "part10.bin", "part99.bin", "part100.bin"}));
    m_model->sortByName(false);
    EXPECT_EQ(QFileInfo(m_model->state().paths.first()).fileName(), u"part100.bin");

    // Without the date the names do not depend on the day the test runs.
    m_model->updateConfig([](BatchRenameConfiguration& c) { c.includeDate = false; });
    const QStringList preview = m_model->namePreview();
    ASSERT_EQ(preview.size(), BatchRenameModel::previewCount);
    m_model->rename();
    m_model->rename(); // ignored while the first runs
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    const QStringList& results = m_model->state().results;
    ASSERT_EQ(results.size(), 5);
    // The preview covers only the first previewCount files, so just those are compared with the
    // results.
    for (int i = 0; i < preview.size(); ++i)
        EXPECT_EQ(QFileInfo(results[i]).fileName(), preview[i]);
    const QList<ProcessedItemPtr> records = m_history->mainContext().fetchAll();
    // Five records for five files show that the second rename() call added none.
    ASSERT_EQ(records.size(), 5);
    for (const ProcessedItemPtr& record : records) {
        // Files of one run share a single timestamp.
        EXPECT_EQ(record->createdAt(), records.first()->createdAt());
        EXPECT_EQ(record->toolID(), u"batch-rename");
    }
    m_model->clearAll();
    EXPECT_TRUE(m_model->state().results.isEmpty());
}

TEST_F(BatchRenameModelTest, ARunReportsProgressAndACancelledOneLeavesNothing)
{
    QStringList paths;
    for (int i = 0; i < 40; ++i)
        paths << file(QStringLiteral("f%1.txt").arg(i));
    m_model->setPaths(paths);
    double largest = 0;
    // The highest value is collected during the run, because the final state alone would not show
    // that progress was reported along the way.
    QObject::connect(m_model.get(), &BatchRenameModel::stateChanged,
                     [&] { largest = std::max(largest, m_model->state().progress); });
    m_model->rename();
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    EXPECT_EQ(m_model->state().results.size(), 40);
    EXPECT_GT(largest, 0.0);

    // The first run's folder is already here, so the cancelled run is judged by comparing
    // listings.
    const QStringList before = QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    m_model->rename();
    m_model->cancel();
    // Cancelling does not end the run on the spot as far as this test assumes; it waits for the
    // flag before checking what is left.
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    // A cancelled run is not reported as an error.
    EXPECT_FALSE(m_model->state().error);
    EXPECT_EQ(m_model->state().results.size(), 40) << "the earlier run's copies stay shown";
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before)
        << "the cancelled run removed its folder";
    // All 40 records come from the first run.
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 40);
}
