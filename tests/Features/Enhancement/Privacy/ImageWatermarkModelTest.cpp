/*
 * Tests the watermark model's settings, loading and batch export against real files in a temporary
 * folder. Picked photos are copied into a working folder, previewed, then exported as a batch that
 * is recorded in the history. Loading and export go on after the call returns, so tests poll
 * isLoading and isProcessing before they look at the state, the folders or the records. Language,
 * date and the review request's window check are fixed in advance, so texts and counts come out
 * the same on each run.
 */
#include "Features/Enhancement/Privacy/ImageWatermarkModel.h"

#include "Core/Models/ProcessedItem.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoPicker.h"
#include "Support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "Support/EncodedImage.h"
#include "Support/RealWait.h"

namespace {

// Shares one model and history per test. The settings store, the language and the window check are
// process-wide, so SetUp puts them into a known state instead of trusting what an earlier test
// left.
class ImageWatermarkModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare literal English texts, so the language is set before the model exists.
        TestEnvironment::useLanguage(QStringLiteral("en"));
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // Starts the process count from nothing, so that the batch test can expect exactly 1.
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        QDir().mkpath(workingRoot());
        ImageWatermarkModel::Environment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        // A function and not a pointer, so the context is fetched when it is needed. It captures
        // the container's raw address, which means m_history must outlive the model.
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = workingRoot();
        environment.today = [] { return QDate(2024, 5, 6); };
        m_model = std::make_unique<ImageWatermarkModel>(std::make_shared<FakePhotoPicker>(), environment);
    }
    // The model goes first so that it starts nothing new, then the pool is drained, because a task
    // still running could use files in the temporary folder after its removal. The window check is
    // put back last, when no work is left that might ask it.
    void TearDown() override
    {
        m_model.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
        ReviewRequestService::setActiveWindowCheck({});
    }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    // Hidden files are listed too, so a half-written temporary file would count as an output. A
    // folder that was never made gives an empty list.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden); }
    // A reference to the live state, so the wait loops see a fresh value at each poll.
    const ImageWatermarkModel::State& s() const { return m_model->state(); }
    QList<ProcessedItemPtr> records() const { return ProcessingHistoryStore(m_history->mainContext()).items(); }

    void loadAndWait(const QList<PhotoPickerItemPtr>& items)
    {
        m_model->load(items);
        ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
    }
    void exportAndWait()
    {
        m_model->exportAll();
        ASSERT_TRUE(RealWait::until([&] { return !s().isProcessing; }));
    }
    PhotoPickerItemPtr photo(int width = 160, int height = 100) const
    {
        return scriptedItem(pngBytes(ImageTestFiles::noisyImage(width, height)));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<ImageWatermarkModel> m_model;
};

} // namespace

TEST_F(ImageWatermarkModelTest, TheMarkFollowsItsSourceAndPresetsSwitchToTiles)
{
    const QStringList presets = ImageWatermarkModel::antiTheftPresets();
    ASSERT_EQ(presets.size(), 4);
    EXPECT_EQ(m_model->watermarkContent(), presets.first());
    // Set to a corner first, so the switch to tiles below is seen to come from choosing the
    // preset.
    m_model->setCorner(ImageWatermarkCorner::topLeading);
    m_model->choosePreset(presets[2]);
    EXPECT_EQ(m_model->watermarkContent(), presets[2]);
    EXPECT_EQ(s().corner, ImageWatermarkCorner::tiled);
    EXPECT_TRUE(m_model->isPresetSelected(presets[2]));

    m_model->setSource(WatermarkContentSource::custom);
    // No custom text has been entered yet, so the default wording stands in for it.
    EXPECT_EQ(m_model->watermarkContent(), QStringLiteral("For personal use only"));
    m_model->setCustomText(QStringLiteral("   "));
    EXPECT_EQ(m_model->currentStyle().content, QStringLiteral("   ")); // not empty: no fallback

    m_model->setSource(WatermarkContentSource::date);
    // Looks for the year alone, from the injected date, and so does not depend on how the date is
    // laid out.
    EXPECT_TRUE(m_model->watermarkContent().contains(QStringLiteral("2024")))
        << m_model->watermarkContent().toStdString();

    // Values on both sides of each change: the standard band takes in 0.75 and 1.35, while 0.7 and
    // 1.4 already fall outside it.
    const struct {
        double density;
        const char* hint;
    } hints[] = {{0.7, "Sparse: covers less of the photo"},
                 {0.75, "Standard"},
                 {1.35, "Standard"},
                 {1.4, "Dense: harder to remove"}};
    for (const auto& h : hints) {
        m_model->setDensity(h.density);
        EXPECT_EQ(m_model->densityHint(), QString::fromUtf8(h.hint)) << h.density;
    }
    m_model->setDensity(1.15);
    // In binary, 0.29 × 100 is a little under 29, so cutting off the fraction shows 28.
    m_model->setOpacity(0.29);
    EXPECT_EQ(m_model->densityText(), QStringLiteral("Tile Density 114%")); // 1.15 × 100 truncated
    EXPECT_EQ(m_model->opacityText(), QStringLiteral("Opacity 28%"));
}

TEST_F(ImageWatermarkModelTest, UndeliverablePhotosAreSkippedAndTheNewestPickWins)
{
    // The middle item has no bytes and is skipped without failing the load. The sizes differ so
    // that the full preview size tells which photo came first.
    loadAndWait({photo(), scriptedItem({}), photo(90, 60)});
    ASSERT_EQ(s().inputPaths.size(), 2);
    EXPECT_EQ(m_model->pickerTitle(), QStringLiteral("Choose Again (2 selected)"));
    EXPECT_EQ(m_model->exportTitle(), QStringLiteral("Watermark 2 Photos"));
    EXPECT_EQ(s().previewFullSize, QSize(160, 100));
    // The preview has a wait of its own, since the end of loading does not promise that it is
    // drawn.
    ASSERT_TRUE(RealWait::until([&] { return !s().preview.isNull(); }));
    for (const QString& path : s().inputPaths) {
        EXPECT_TRUE(path.startsWith(m_model->workingFolderPath()));
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("watermark-input-")));
    }

    // An older pick that ends last does not replace a newer one.
    auto gate = std::make_shared<PhotoPickerGate>();
    // The gate holds this older pick back until the newer one has finished, which fixes the order
    // instead of leaving it to chance.
    m_model->load({scriptedItem(pngBytes(ImageTestFiles::noisyImage(50, 50)), gate)});
    m_model->load({photo(70, 40)});
    ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
    gate->open();
    // Draining the pool lets the older load's work end; the short qWait then runs the event loop,
    // so a result queued for this thread would arrive before the checks.
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    QTest::qWait(50);
    ASSERT_EQ(s().inputPaths.size(), 1);
    EXPECT_EQ(s().previewFullSize, QSize(70, 40));
    EXPECT_EQ(QDir(m_model->workingFolderPath()).entryList(QDir::Files).size(), 1); // the overtaken copy went

    // A pick of which nothing can be had says so.
    loadAndWait({scriptedItem({})});
    ASSERT_TRUE(s().error);
    EXPECT_EQ(s().error->errorCase(), ProcessingError::Case::MediaNotAvailable);
    // Read before the reset, as the path can no longer be asked for once the model is gone.
    const QString folder = m_model->workingFolderPath();
    m_model.reset();
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    EXPECT_FALSE(QFileInfo::exists(folder)); // the working copies go with the screen
}

TEST_F(ImageWatermarkModelTest, ABatchRecordsEveryOutputAtOneTimeAndIgnoresARunAgain)
{
    loadAndWait({photo(), photo(), photo()});
    m_model->exportAll();
    m_model->exportAll(); // the result card's run-again while running
    EXPECT_EQ(m_model->exportTitle(), QStringLiteral("Adding Watermarks…"));
    ASSERT_TRUE(RealWait::until([&] { return !s().isProcessing; }));
    ASSERT_FALSE(s().error);
    ASSERT_EQ(s().resultPaths.size(), 3);
    EXPECT_EQ(outputs().size(), 3);
    const QList<ProcessedItemPtr> recorded = records();
    ASSERT_EQ(recorded.size(), 3);
    for (const ProcessedItemPtr& item : recorded) {
        EXPECT_EQ(item->toolID(), ImageWatermarkModel::toolID);
        // One time is taken for the whole batch, not one per photo.
        EXPECT_EQ(item->createdAt(), recorded.first()->createdAt());
    }
    // Three photos in one batch count as a single process for the review request.
    EXPECT_EQ(SettingsStore::shared().integer(ReviewRequestService::processCountKey), 1);
    EXPECT_EQ(s().resultInputPath, s().inputPaths.first());
    EXPECT_EQ(m_model->resultTitle(), QStringLiteral("Watermarked, metadata removed"));
    // Nothing is exported again: the result title follows the current setting, not the one the run
    // was made with.
    m_model->setRemovesMetadata(false);
    EXPECT_EQ(m_model->resultTitle(), QStringLiteral("Watermarked"));
}

TEST_F(ImageWatermarkModelTest, AFailedOrCancelledBatchLeavesNothing)
{
    QList<PhotoPickerItemPtr> items;
    for (int i = 0; i < 16; ++i)
        items << photo(80, 60);
    // It has bytes, so it passes loading, which is why 17 inputs are expected, and fails only when
    // the export tries to read it. The sixteen good photos ahead of it give the batch work that
    // must be undone.
    items << scriptedItem(QByteArray("garbage that is no picture"));
    loadAndWait(items);
    ASSERT_EQ(s().inputPaths.size(), 17);
    exportAndWait();
    ASSERT_TRUE(s().error);
    EXPECT_EQ(s().error->errorCase(), ProcessingError::Case::UnreadableFile);
    EXPECT_EQ(s().error->filePath(), s().inputPaths.last());
    EXPECT_TRUE(s().resultPaths.isEmpty());
    // Checked as soon as isProcessing falls, so the clean-up must be finished by then.
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_TRUE(records().isEmpty());
    // Clears the first error, so that the check after the cancel speaks of the cancel alone.
    m_model->dismissError();

    loadAndWait({photo(), photo(), photo()});
    m_model->exportAll();
    // Called straight after the start, with no wait between, so the batch is still under way.
    // Cancelling ends it without an error and leaves no files or records.
    m_model->cancel();
    ASSERT_TRUE(RealWait::until([&] { return !s().isProcessing; }));
    EXPECT_FALSE(s().error);
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_TRUE(records().isEmpty());
}
