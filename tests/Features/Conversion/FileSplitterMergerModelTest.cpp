/*
 * Tests a model that cuts a file into parts and joins parts again, using real files and a history
 * database in a temporary folder. A test sets the size or the sources, starts a run and polls
 * isProcessing until it ends, then looks at the results, the output folder and the history.
 * Splitting and joining share one busy flag, so a second run is ignored while the first goes on.
 * Part sizes come from a preset or from typed text, which is always turned into a usable size.
 */
#include "Features/Conversion/FileSplitterMergerModel.h"

#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Model = FileSplitterMergerModel;

class FileSplitterMergerModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // This check is set for the whole process and not per model, so TearDown puts an empty one
        // back before the next test.
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        Model::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        // Captures a plain pointer, which holds because m_history is declared before m_model and
        // so is destroyed after it.
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        m_model = std::make_unique<Model>(environment);
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    // Inputs go below "in" and results below "out", so a test can look at the output folder
    // without meeting its own sources.
    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = m_dir.filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    // Resizing extends the file without writing its content, so large sources cost the test little
    // time.
    QString sparse(const QString& name, qint64 size)
    {
        const QString path = write(name, {});
        QFile::resize(path, size);
        return path;
    }
    void waitForRun()
    {
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<Model> m_model;
};

} // namespace

TEST(FileSplitterMergerSizes, CustomTextGivesAPartSize)
{
    constexpr qint64 mib = 1 << 20;
    // Whole numbers below 1 are raised to 1 MiB, and text that is not a plain whole number falls
    // back to 20 MiB. 8796093022207 is the largest count that fits: one more times 1048576 is
    // 2^63, just past a signed 64-bit value. A huge negative number still gives 1 MiB, so the sign
    // decides before the size does.
    const QList<std::pair<QString, qint64>> cases = {
        {"7", 7 * mib},
        {"+7", 7 * mib},
        {"0", mib},
        {"1", mib},
        {"-5", mib},
        {"abc", 20 * mib},
        {" 7", 20 * mib},
        {"7.5", 20 * mib},
        {"7MB", 20 * mib},
        {"", 20 * mib},
        {"８", 20 * mib},
        {"8796093022207", 8796093022207 * mib},
        // Past what a byte count holds: one part holds the whole file.
        {"8796093022208", std::numeric_limits<qint64>::max()},
        {"99999999999999999999999", std::numeric_limits<qint64>::max()},
        {"-99999999999999999999999", mib},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(Model::partSizeFromCustomText(text), bytes) << text.toStdString();
    EXPECT_EQ(Model::presetFromRawValue(26214400), Model::PresetSize::MB25);
    EXPECT_FALSE(Model::presetFromRawValue(1));
}

TEST_F(FileSplitterMergerModelTest, EstimatesFollowThePresetAndTheFile)
{
    m_model->pickSplitSource({sparse("big.bin", 60000000)});
    EXPECT_EQ(m_model->estimatedPartCount(), 3);
    m_model->setPreset(Model::PresetSize::Custom);
    EXPECT_EQ(m_model->effectivePartSizeBytes(), 20 << 20) << "the initial custom text";
    // Two parts of 20 MiB hold 41943040 bytes, less than 60000000, so a third is needed.
    EXPECT_EQ(m_model->estimatedPartCount(), 3);
    m_model->setCustomMBText(QStringLiteral("99999999999999999999"));
    EXPECT_EQ(m_model->estimatedPartCount(), 1);
    // Empty and missing files are estimated at one part, never zero.
    m_model->pickSplitSource({write("empty.bin", {})});
    EXPECT_EQ(m_model->estimatedPartCount(), 1);
    m_model->pickSplitSource({m_dir.filePath("missing.bin")});
    EXPECT_EQ(m_model->estimatedPartCount(), 1);
}

TEST_F(FileSplitterMergerModelTest, ASplitRecordsEveryPartAtOneTime)
{
    m_model->setPreset(Model::PresetSize::Custom);
    m_model->setCustomMBText(QStringLiteral("1"));
    // At 1 MiB per part this gives two full parts and one of 10 bytes.
    const QByteArray data((2 << 20) + 10, 's');
    m_model->pickSplitSource({write("v.iso", data)});
    m_model->executeSplit();
    EXPECT_TRUE(m_model->state().isProcessing);
    m_model->executeMerge(); // one run at a time, whichever tab asks
    waitForRun();
    const QStringList parts = m_model->state().splitResults;
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(m_model->state().totalPartsCount, 3);
    const QList<ProcessedItemPtr> records = m_history->mainContext().fetchAll();
    ASSERT_EQ(records.size(), 3);
    for (const ProcessedItemPtr& record : records) {
        EXPECT_EQ(record->toolID(), Model::toolID);
        // The records carry one shared time for the run, not the moment each part was finished.
        EXPECT_EQ(record->createdAt(), records[0]->createdAt());
    }

    // A custom size past 64 bits leaves the whole file in one part.
    m_model->setCustomMBText(QStringLiteral("99999999999999999999"));
    m_model->executeSplit();
    waitForRun();
    ASSERT_EQ(m_model->state().splitResults.size(), 1);
    EXPECT_EQ(QFileInfo(m_model->state().splitResults[0]).size(), data.size());

    // An empty file shows noInput and leaves the card and the history as they were.
    m_model->pickSplitSource({write("empty.bin", {})});
    m_model->executeSplit();
    waitForRun();
    EXPECT_EQ(m_model->state().error, ProcessingError::noInput());
    // Three records from the first split and one from the second; the refused run adds none.
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 4);

    m_model->setTab(Model::ActionTab::Merge);
    EXPECT_TRUE(m_model->state().splitResults.isEmpty()) << "a tab change hides the results";
    EXPECT_TRUE(m_model->state().splitSource) << "picked files stay";
}

TEST_F(FileSplitterMergerModelTest, PartsAreListedByCharacterAndJoinedByNumber)
{
    QStringList parts;
    // Built from 10 down to 1, so parts[0] is part10, parts[9] is part1 and parts[8] is part2.
    // Each file holds a single byte, X for part10, which makes the joined text show the order
    // directly.
    for (int n = 10; n >= 1; --n)
        parts << write(QStringLiteral("v.part%1").arg(n), n == 10 ? QByteArray("X") : QByteArray::number(n));
    m_model->setTab(Model::ActionTab::Merge);
    m_model->pickMergeSources(parts);
    EXPECT_EQ(m_model->displayedMergeSources().mid(0, 3), (QStringList{parts[9], parts[0], parts[8]}))
        << "part1, part10, part2";
    m_model->executeMerge();
    waitForRun();
    ASSERT_TRUE(m_model->state().mergedResult);
    QFile merged(*m_model->state().mergedResult);
    ASSERT_TRUE(merged.open(QIODevice::ReadOnly));
    // Joining in the listed order would give 1X23456789, so this shows that the join sorts by part
    // number by itself.
    EXPECT_EQ(merged.readAll(), "123456789X");
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 1);
    m_model->pickMergeSources({});
    EXPECT_FALSE(m_model->state().mergedResult);
}

TEST_F(FileSplitterMergerModelTest, ACancelledRunLeavesNothing)
{
    m_model->setPreset(Model::PresetSize::Custom);
    m_model->setCustomMBText(QStringLiteral("1"));
    // 256 MiB in parts of 1 MiB means 256 files, so there is plenty left to do when cancel()
    // follows at once.
    m_model->pickSplitSource({sparse("big.bin", 256 << 20)});
    m_model->executeSplit();
    m_model->cancel();
    waitForRun();
    EXPECT_TRUE(m_model->state().splitResults.isEmpty());
    // Cancelling ends the run without an error, so the user is not shown a failure they asked for.
    EXPECT_FALSE(m_model->state().error);
    EXPECT_TRUE(QDir(m_dir.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(m_history->mainContext().fetchAll().isEmpty());
}
