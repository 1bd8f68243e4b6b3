/*
 * Drives the compression model the way a screen would: pick a file, start a run, read the state,
 * then look at the output folder and the history. Each test gets a new model, database and folders
 * inside one temporary directory. Imports and runs finish later than the call that starts them, so
 * the tests wait for isImporting or isProcessing to clear before they read a result. A run works
 * on a private copy of the picked file, and several checks follow how long that copy lives.
 */
#include "Features/Documents/PDFCompressionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Support/HistoryRefusal.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PDFCompressionModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(historyPath());
        // This hook is set without an object, so it outlives the fixture; TearDown puts an empty
        // one back for the tests that follow.
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        QDir().mkpath(workingRoot());
        QDir().mkpath(m_dir.filePath(QStringLiteral("picked")));
        m_model = std::make_unique<PDFCompressionModel>(environment());
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    // The exporter callback holds its folder by value, while the history callback reads m_history
    // at the time of the call and gives null if there is no container.
    PDFCompressionModel::Environment environment()
    {
        PDFCompressionModel::Environment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        environment.history = [this]() -> HistoryContext* { return m_history ? &m_history->mainContext() : nullptr; };
        environment.workingRoot = workingRoot();
        environment.displayScale = 1;
        return environment;
    }
    QString historyPath() const { return m_dir.filePath(QStringLiteral("history.sqlite")); }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    // A document that compresses well: text on pages padded with a large comment.
    QString largePDF(const QString& name, int pages = 3)
    {
        const QString path = m_dir.filePath(QStringLiteral("picked/") + name);
        // The padding adds bytes to the input but nothing to the drawn page. Three pages carry
        // about 900,000 bytes of it, which a run drops, so the output comes out smaller.
        PDFTestFiles::writeTextPages(
            path, QList<PDFTestFiles::TextPage>(
                      pages, PDFTestFiles::TextPage{QRectF(0, 0, 612, 792), std::nullopt, 0, 300000}));
        return path;
    }
    // Without padding the picture of the page outweighs the whole input, so a run on this file
    // ends in a result that is not smaller.
    QString tinyPDF(const QString& name)
    {
        const QString path = m_dir.filePath(QStringLiteral("picked/") + name);
        PDFTestFiles::writeTextPages(path, {PDFTestFiles::TextPage{}});
        return path;
    }
    // Waits for the end of the import, not for its success: a refused file clears isImporting too,
    // so callers look at the error themselves. A failed ASSERT leaves only this helper, not the
    // calling test.
    void importAndWait(const QString& path)
    {
        m_model->importPDF(path);
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isImporting; }));
    }
    void compressAndWait()
    {
        m_model->compress();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files, QDir::Name); }
    QList<ProcessedItemPtr> records() const { return ProcessingHistoryStore(m_history->mainContext()).items(); }
    const PDFCompressionModel::State& state() const { return m_model->state(); }

    // Members are destroyed from the last to the first: the model goes before the history it
    // reads, and both go before the directory that holds their files.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<PDFCompressionModel> m_model;
};

} // namespace

TEST_F(PDFCompressionModelTest, PresetsAndLevelsSelectEachOther)
{
    EXPECT_EQ(state().compressionLevel, PDFCompressionLevel::Standard);
    const auto selected = [&] {
        QList<PDFCompressionPreset> chips;
        for (const PDFCompressionPreset preset : PDFCompressionPresets::allCases())
            if (m_model->isPresetSelected(preset))
                chips << preset;
        return chips;
    };
    EXPECT_EQ(selected(), QList<PDFCompressionPreset>{PDFCompressionPreset::WeChat});
    m_model->selectPreset(PDFCompressionPreset::Email);
    EXPECT_EQ(state().compressionLevel, PDFCompressionLevel::Strong);
    EXPECT_EQ(selected(), QList<PDFCompressionPreset>{PDFCompressionPreset::Email});
    m_model->setLevel(PDFCompressionLevel::Light);
    EXPECT_EQ(selected(), QList<PDFCompressionPreset>{PDFCompressionPreset::HD});
    for (const PDFCompressionPreset preset : PDFCompressionPresets::allCases())
        EXPECT_EQ(PDFCompressionPresets::fromRawValue(PDFCompressionPresets::rawValue(preset)), preset);
    EXPECT_EQ(PDFCompressionPresets::rawValue(PDFCompressionPreset::WeChat), QStringLiteral("微信分享 (<10MB)"));
    EXPECT_FALSE(PDFCompressionPresets::fromRawValue(u"微信分享"));
}

// The arguments are path, original size and output size. 2,500,000 of 10,000,000 bytes is a ratio
// of 0.25 and a saving of 75. A saving of 0.1 % rounds down to 0, and 99.7 % would round to 100
// but is held at 99.
TEST(PDFCompressionSavings, PercentIsRoundedAndNeverReads100)
{
    EXPECT_EQ(PDFCompressionModel::savedPercent({QString(), 10000000, 2500000}), 75);
    EXPECT_DOUBLE_EQ(PDFCompressionModel::sizeRatio({QString(), 10000000, 2500000}), 0.25);
    EXPECT_EQ(PDFCompressionModel::savedPercent({QString(), 1000000, 999000}), 0);
    EXPECT_EQ(PDFCompressionModel::savedPercent({QString(), 1000000, 3000}), 99);
    EXPECT_EQ(PDFCompressionModel::savedPercent({QString(), 1000000, 995000}), 1); // 0.5 % rounds away from zero
    EXPECT_EQ(PDFCompressionModel::savedPercent({QString(), 500, 500}), 0);
}

TEST_F(PDFCompressionModelTest, ASmallerResultKeepsTheSelectionSoTheRunCanBeRepeated)
{
    const QString picked = largePDF(QStringLiteral("big.pdf"));
    const QByteArray before = [&] {
        QFile f(picked);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(m_model->importTitleKey(), QStringLiteral("pdf-compression.select-pdf"));
    importAndWait(picked);
    ASSERT_TRUE(state().inputURL);
    const QString copy = *state().inputURL;
    EXPECT_EQ(QFileInfo(copy).path(), m_model->workingFolderPath());
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("pdf-compress-original-")));
    EXPECT_EQ(state().inputSize, QFileInfo(picked).size());
    EXPECT_EQ(m_model->importTitleKey(), QStringLiteral("pdf-compression.replace-pdf"));
    EXPECT_TRUE(outputs().isEmpty());

    QStringList counters;
    QList<double> fractions;
    const QMetaObject::Connection watch = QObject::connect(m_model.get(), &PDFCompressionModel::stateChanged, [&] {
        const QString text = m_model->pageCounterText();
        // Repeated signals with the same text count once, so the list holds one entry for each
        // step of the counter. An empty text means there is no counter to show.
        if (!text.isEmpty() && (counters.isEmpty() || counters.last() != text)) {
            counters << text;
            fractions << m_model->progressFraction();
        }
    });
    compressAndWait();
    QObject::disconnect(watch);
    // Percentages are cut, not rounded: page 2 of 3 is 66.7 % and reads 66. The expected text
    // follows the current locale; the Chinese wording is pinned separately below.
    const auto counter = [](qlonglong page, qlonglong percent) {
        return AppLocalization::format(QStringLiteral("%lld / %lld 页 (%lld%%)"), {page, qlonglong(3), percent});
    };
    EXPECT_EQ(counters, (QStringList{counter(1, 33), counter(2, 66), counter(3, 100)}));
    EXPECT_EQ(AppLocalization::format(QStringLiteral("%lld / %lld 页 (%lld%%)"), {2, 3, 66}, QLocale(QLocale::Chinese)),
              QStringLiteral("2 / 3 页 (66%)"));
    ASSERT_EQ(fractions.size(), 3);
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
    ASSERT_TRUE(state().result) << (state().error ? state().error->errorDescription().toStdString() : "");
    EXPECT_TRUE(state().result->isSmaller());
    EXPECT_TRUE(QFileInfo(state().result->outputPath).fileName().startsWith(QStringLiteral("compressed-pdf-")));
    EXPECT_TRUE(QFileInfo::exists(copy));

    // Run again on the same selection: it is still there.
    compressAndWait();
    EXPECT_FALSE(state().error);
    const QList<ProcessedItemPtr> items = records();
    ASSERT_EQ(items.size(), 2);
    for (const ProcessedItemPtr& item : items) {
        EXPECT_EQ(item->toolID(), QStringLiteral("pdf-compress"));
        EXPECT_TRUE(item->fileName().startsWith(QStringLiteral("compressed-pdf-")));
    }
    EXPECT_EQ(outputs().size(), 2);

    // A new selection removes the old copy; the picked file never changes.
    importAndWait(tinyPDF(QStringLiteral("tiny.pdf")));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(state().result);
    QFile f(picked);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// When nothing is saved the service hands back its input, which for the model is the working copy.
// That file would go with the working folder, so it has to reach the output folder, and the result
// and the history must both point there.
TEST_F(PDFCompressionModelTest, ANotSmallerCopyReachesTheOutputFolderUnderItsOwnNameAndIsRecorded)
{
    importAndWait(tinyPDF(QStringLiteral("tiny.pdf")));
    compressAndWait();
    ASSERT_TRUE(state().result);
    EXPECT_FALSE(state().result->isSmaller());
    EXPECT_EQ(QFileInfo(state().result->outputPath).path(), outputFolder());
    EXPECT_EQ(outputs(), QStringList{QFileInfo(state().result->outputPath).fileName()});
    EXPECT_TRUE(outputs().first().startsWith(QStringLiteral("pdf-compress-original-")));
    EXPECT_EQ(state().result->outputSize, QFileInfo(state().result->outputPath).size());
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first()->filePath(), state().result->outputPath);
}

TEST_F(PDFCompressionModelTest, OneRunAtATimeAndAPickDuringARunShowsItsResultAfterwards)
{
    // Four padded pages give the run enough work to be still going when the second import ends;
    // the checks before the wait depend on that.
    importAndWait(largePDF(QStringLiteral("first.pdf"), 4));
    const QString firstCopy = *state().inputURL;
    m_model->compress();
    m_model->compress();
    EXPECT_TRUE(state().isProcessing);
    importAndWait(tinyPDF(QStringLiteral("second.pdf")));
    EXPECT_NE(*state().inputURL, firstCopy);
    EXPECT_FALSE(state().result);
    EXPECT_TRUE(QFileInfo::exists(firstCopy)); // still being compressed
    ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    // The result belongs to first.pdf although second.pdf is now selected. One record shows that
    // the second compress() call started nothing.
    ASSERT_TRUE(state().result);
    EXPECT_EQ(records().size(), 1);
    // The old copy had to outlast the change of selection because the run still needed it, and it
    // is removed once the run ends.
    EXPECT_FALSE(QFileInfo::exists(firstCopy));

    // A screen closed during a run: the run still records, then the working folder goes.
    compressAndWait();
    ASSERT_EQ(records().size(), 2);
    m_model->compress();
    const QString folder = m_model->workingFolderPath();
    m_model.reset();
    // The run outlives its model and uses the history from the fixture, so the third record can
    // appear with m_model already null. The folder path was read before the reset for the same
    // reason.
    ASSERT_TRUE(RealWait::until([&] { return records().size() == 3; }));
    ASSERT_TRUE(RealWait::until([&] { return !QFileInfo::exists(folder); }));
}

TEST_F(PDFCompressionModelTest, FailuresBecomeTheAlertAndKeepThePreviousResult)
{
    // A picked file that is gone: unreadable, naming it.
    m_model->importPDF(m_dir.filePath(QStringLiteral("picked/missing.pdf")));
    ASSERT_TRUE(RealWait::until([&] { return !state().isImporting; }));
    EXPECT_EQ(state().error, ProcessingError::unreadableFile(m_dir.filePath(QStringLiteral("picked/missing.pdf"))));
    m_model->importCancelled();
    EXPECT_FALSE(state().error);

    importAndWait(tinyPDF(QStringLiteral("tiny.pdf")));
    compressAndWait();
    ASSERT_TRUE(state().result);

    const QString notPDF = m_dir.filePath(QStringLiteral("picked/text.pdf"));
    QFile text(notPDF);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("no pdf") > 0);
    text.close();
    importAndWait(notPDF);
    compressAndWait();
    EXPECT_EQ(state().error, ProcessingError::invalidPDF());
    // Named as picked, not as the private copy.
    ASSERT_TRUE(state().error);
    // The comparison above passes without a file name in the expected error, so the name in the
    // alert needs its own check.
    EXPECT_EQ(state().error->errorDescription(),
              AppLocalization::format(QStringLiteral("error.invalid-pdf.format"), {QStringLiteral("text.pdf")}));
    EXPECT_FALSE(state().isProcessing);
    m_model->dismissError();

    // The history refuses: the alert, no result, the written file stays.
    importAndWait(tinyPDF(QStringLiteral("tiny2.pdf")));
    compressAndWait();
    ASSERT_TRUE(state().result);
    // From here on inserts into this database fail. The output is written before the record is
    // added, so the run ends with an error and one more file in the folder: before + 1.
    ASSERT_TRUE(refuseHistoryInserts(historyPath()));
    const qsizetype before = outputs().size();
    importAndWait(tinyPDF(QStringLiteral("tiny3.pdf")));
    compressAndWait();
    EXPECT_EQ(state().error, ProcessingError::unableToWrite());
    EXPECT_FALSE(state().result);
    EXPECT_EQ(outputs().size(), before + 1);
}

// These files fail at import, without a call to compress(), and leave no selection. The expected
// errors carry the picked path.
TEST_F(PDFCompressionModelTest, LockedAndEmptyFilesAreRefusedAtOnceByName)
{
    const QString plain = m_dir.filePath(QStringLiteral("picked/plain.pdf"));
    PDFTestFiles::write(plain, 2);
    const QString locked = m_dir.filePath(QStringLiteral("picked/locked.pdf"));
    PDFTestFiles::writeEncrypted(plain, locked, "user", "owner");
    const QString empty = m_dir.filePath(QStringLiteral("picked/empty.pdf"));
    PDFTestFiles::write(empty, 0);
    for (const auto& [path, refusal] :
         {std::pair(locked, ProcessingError::lockedPDF(locked)), std::pair(empty, ProcessingError::emptyPDF(empty))}) {
        importAndWait(path);
        ASSERT_TRUE(m_model->state().error);
        EXPECT_EQ(*m_model->state().error, refusal);
        EXPECT_FALSE(m_model->state().inputURL);
        m_model->dismissError();
    }
}
