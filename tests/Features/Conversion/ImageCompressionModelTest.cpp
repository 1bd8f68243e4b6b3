/*
 * Drives the image compression model without a window: picked photos are copied into a working
 * folder, compressed into an output folder and recorded in a history database. Loading and
 * compressing run in the background, so the tests start them and then wait until a flag in the
 * model's state drops. The picker is a fake, and output, history and working files all lie in one
 * temporary folder. The count kept for review requests is in settings shared by the whole process,
 * so it is cleared before each test.
 */
#include "Features/Conversion/ImageCompressionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoPicker.h"
#include "Support/HistoryRefusal.h"
#include "Support/RealWait.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Builds a JPEG in memory. Another seed or size gives another picture, which lets a test tell
// photos apart by their bytes.
QByteArray jpegBytes(int width, int height, unsigned seed = 5)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ImageTestFiles::noisyImage(width, height, seed).save(&buffer, "JPEG", 95);
    return bytes;
}

class ImageCompressionModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The settings outlive the fixture, so without this a count from an earlier test would
        // spoil the checks for 0 and 1.
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        m_picker = std::make_shared<FakePhotoPicker>();
        ImageCompressionModel::Environment environment;
        // The folder path is captured by value, so the function does not depend on the fixture
        // when the model calls it later.
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        environment.history = &m_history->mainContext();
        environment.workingRoot = workingRoot();
        QDir().mkpath(workingRoot());
        m_model = std::make_unique<ImageCompressionModel>(m_picker, environment);
    }
    // The check is static and would otherwise stay in force for tests that run afterwards.
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden); }
    qint64 reviewCount() const { return SettingsStore::shared().integer(ReviewRequestService::processCountKey); }

    // Relies on load() setting isLoading before it returns; were it set later, the wait would end
    // at once. A failed ASSERT leaves just this helper, and the calling test goes on.
    void loadAndWait(const QList<PhotoPickerItemPtr>& items)
    {
        m_model->load(items);
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isLoading; }));
    }
    void compressAndWait()
    {
        m_model->compress();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }

    QTemporaryDir m_dir;
    // Declared before the model, which holds a plain pointer to its context. Members are destroyed
    // in reverse order, so the history outlives the model.
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<ImageCompressionModel> m_model;
};

} // namespace

TEST_F(ImageCompressionModelTest, DefaultsChipsAndButtonRules)
{
    const ImageCompressionModel::State& s = m_model->state();
    EXPECT_EQ(s.mode, CompressionMode::Preset);
    EXPECT_EQ(s.level, CompressionLevel::Standard);
    EXPECT_EQ(s.targetText, u"500");
    EXPECT_EQ(s.targetUnit, CompressionTargetUnit::Kilobytes);

    const auto& chips = ImageCompressionModel::sizeChips();
    // Collects the titles of all selected chips, so the comparisons also notice a second chip that
    // is selected by mistake.
    auto selectedChips = [&] {
        QStringList titles;
        for (const auto& chip : chips)
            if (m_model->isChipSelected(chip))
                titles << chip.title;
        return titles;
    };
    m_model->setMode(CompressionMode::TargetSize);
    EXPECT_EQ(selectedChips(), QStringList{QStringLiteral("500 KB")});
    EXPECT_EQ(m_model->parsedTargetByteCount(), 500'000);
    m_model->setTargetText(QStringLiteral("500.0"));
    EXPECT_TRUE(selectedChips().isEmpty()) << "same size, other text";
    EXPECT_EQ(m_model->parsedTargetByteCount(), 500'000);
    // A chip sets both the text and the unit. The 1.5 typed further down therefore counts in
    // megabytes, 1.5 × 1,000,000 = 1,500,000, although no unit is set there.
    m_model->chooseChip(chips[3]);
    EXPECT_EQ(selectedChips(), QStringList{QStringLiteral("1 MB")});
    EXPECT_EQ(m_model->parsedTargetByteCount(), 1'000'000) << "decimal megabytes";
    m_model->setTargetText(QStringLiteral("1.5"));
    EXPECT_EQ(m_model->parsedTargetByteCount(), 1'500'000);

    // The button: no photos yet → "开始压缩"; an invalid size disables it only in target mode.
    loadAndWait({scriptedItem(jpegBytes(40, 30))});
    EXPECT_EQ(m_model->actionTitle(), AppLocalization::string(QStringLiteral("开始压缩")));
    m_model->setTargetText(QString());
    EXPECT_TRUE(m_model->isActionDisabled());
    m_model->compress();
    EXPECT_FALSE(m_model->state().isProcessing) << "refused with an invalid size";
    // The text is still empty here; the switch to preset mode is enough to enable the button.
    m_model->setMode(CompressionMode::Preset);
    EXPECT_FALSE(m_model->isActionDisabled());

    // A new pick replaces the earlier photo instead of adding to it, so the titles say 3 and not
    // 4.
    loadAndWait(
        {scriptedItem(jpegBytes(40, 30)), scriptedItem(jpegBytes(40, 30, 2)), scriptedItem(jpegBytes(40, 30, 3))});
    EXPECT_EQ(m_model->actionTitle(), AppLocalization::format(QStringLiteral("一键批量压缩 (%lld 张)"), {3}));
    EXPECT_EQ(m_model->pickerTitle(), AppLocalization::format(QStringLiteral("重新选择图片 (已选 %lld 张)"), {3}));
}

TEST_F(ImageCompressionModelTest, PicksCopyIntoThePrivateFolderAndTheNewestWins)
{
    // Holds back both photos of the first pick until open() is called, which makes the first pick
    // finish after the second on every run.
    auto gate = std::make_shared<PhotoPickerGate>();
    m_model->load({scriptedItem(jpegBytes(40, 30), gate), scriptedItem(jpegBytes(40, 30, 2), gate)});
    EXPECT_TRUE(m_model->isPickerDisabled());
    EXPECT_TRUE(m_model->isActionDisabled());
    // Different in size and seed from the held photos, so the bytes of the copy show which pick it
    // came from.
    const QByteArray second = jpegBytes(50, 20, 9);
    loadAndWait({scriptedItem(second)});
    ASSERT_EQ(m_model->state().inputPaths.size(), 1);
    gate->open(); // the first pick ends after the second
    // Two steps are needed: first the workers have to end, then the event loop has to run so that
    // their result reaches the model. Checking earlier could miss a stale pick that overwrites the
    // newer one.
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    QTest::qWait(50); // its delivery

    const ImageCompressionModel::State& s = m_model->state();
    ASSERT_EQ(s.inputPaths.size(), 1) << "only the second pick counts";
    QFile copy(s.inputPaths.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), second);
    EXPECT_EQ(s.totalInputBytes, second.size());
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(u"compress-input-"));
    EXPECT_EQ(QDir(m_model->workingFolderPath()).entryList(QDir::Files).size(), 1) << "the stale pick's copies went";
    const QFileInfo folder(m_model->workingFolderPath());
    // The mask keeps three of the permission bits for group and others, and the result has to be
    // empty, so none of the three may be set.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions());

    // An empty pick changes nothing; a pick where every photo fails says so and shows nothing.
    m_model->load({});
    EXPECT_EQ(m_model->state().inputPaths.size(), 1);
    // Unlike the empty pick above, a pick whose photos all fail replaces the earlier one: the
    // inputs and their copies go, and an error is set.
    loadAndWait({scriptedItem({}), scriptedItem({})});
    EXPECT_TRUE(m_model->state().inputPaths.isEmpty());
    ASSERT_TRUE(m_model->state().error);
    EXPECT_EQ(m_model->state().error->errorCase(), ProcessingError::Case::MediaNotAvailable);
    EXPECT_TRUE(QDir(m_model->workingFolderPath()).entryList(QDir::Files).isEmpty());

    // The folder goes with the screen.
    const QString path = m_model->workingFolderPath();
    m_model.reset();
    // Waits instead of checking at once, so the folder need not be gone by the time the destructor
    // returns.
    EXPECT_TRUE(RealWait::until([&] { return !QFileInfo::exists(path); }));
}

TEST_F(ImageCompressionModelTest, PicksAboveTheMaximumAreRefused)
{
    PhotoPickerResult refused;
    refused.refusal = QStringLiteral("too many");
    m_picker->answers = {refused};
    m_model->pickPhotos();
    EXPECT_EQ(m_picker->lastMaximum, ImageCompressionModel::maximumPhotoCount);
    EXPECT_EQ(m_model->state().pickerNotice, QStringLiteral("too many"));

    QStringList fiftyOne;
    for (int i = 0; i < 51; ++i)
        fiftyOne << m_dir.filePath(QStringLiteral("p%1.jpg").arg(i));
    // Clears the notice from the refused pick, so the one seen next can come just from the dropped
    // files.
    m_model->dismissPickerNotice();
    // None of the 51 files is ever created. The drop has to be refused with a notice, without a
    // load being started.
    m_model->dropFiles(fiftyOne);
    EXPECT_TRUE(m_model->state().pickerNotice.has_value());
    EXPECT_FALSE(m_model->state().isLoading);
    EXPECT_TRUE(m_model->state().inputPaths.isEmpty());
}

TEST_F(ImageCompressionModelTest, RunRecordsEveryOutputAtOneTime)
{
    loadAndWait({scriptedItem(jpegBytes(120, 90)), scriptedItem(jpegBytes(90, 120, 4))});
    QStringList progress;
    QObject::connect(m_model.get(), &ImageCompressionModel::stateChanged, [&] {
        // Signals outside a run are left out, because the progress text is empty once the run has
        // ended.
        if (m_model->state().isProcessing)
            progress << m_model->progressText();
    });
    compressAndWait();
    ASSERT_FALSE(progress.isEmpty());
    for (const QString& text : progress)
        EXPECT_TRUE(text == u"1 / 2" || text == u"2 / 2") << text.toStdString();
    EXPECT_TRUE(m_model->progressText().isEmpty());
    const ImageCompressionModel::State& s = m_model->state();
    ASSERT_EQ(s.resultPaths.size(), 2);
    // The result keeps the list of inputs it was made from, so the comparison can pair the entries
    // by index.
    EXPECT_EQ(s.resultInputPaths, s.inputPaths);
    EXPECT_EQ(s.totalOutputBytes, QFileInfo(s.resultPaths[0]).size() + QFileInfo(s.resultPaths[1]).size());
    EXPECT_EQ(s.resultInputBytes, s.totalInputBytes);
    const QList<ProcessedItemPtr> records = m_history->mainContext().fetchAll();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0]->createdAt(), records[1]->createdAt());
    for (const ProcessedItemPtr& record : records) {
        EXPECT_EQ(record->toolID(), u"image-compress");
        EXPECT_TRUE(s.resultPaths.contains(record->filePath()));
        EXPECT_EQ(record->storedFileSize(), QFileInfo(record->filePath()).size());
    }
    // A run counts once, however many photos it had: two photos here, but a count of 1.
    EXPECT_EQ(reviewCount(), 1);

    m_model->setComparisonIndex(1);
    EXPECT_EQ(m_model->comparisonPair(), std::make_pair(s.resultInputPaths[1], s.resultPaths[1]));
}

TEST_F(ImageCompressionModelTest, RetryWhileRunningIsIgnoredAndCancelLeavesNothing)
{
    // Six larger pictures give the run enough work to be still going when the second compress()
    // and the cancel() arrive.
    QList<PhotoPickerItemPtr> items;
    for (int i = 0; i < 6; ++i)
        items << scriptedItem(jpegBytes(400, 300, unsigned(i)));
    loadAndWait(items);
    m_model->compress();
    ASSERT_TRUE(m_model->state().isProcessing);
    m_model->compress(); // the result card's retry while the run goes
    m_model->cancel();
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    // A cancelled run takes back its files, writes no history and sets no error, so the screen
    // looks as it did before the start.
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
    EXPECT_TRUE(m_history->mainContext().fetchAll().isEmpty());
    EXPECT_TRUE(m_model->state().resultPaths.isEmpty());
    EXPECT_FALSE(m_model->state().error);

    // The loaded photos survive the cancel and can be run again. Six files and six records show
    // that neither the ignored call nor the cancelled run added any.
    compressAndWait();
    EXPECT_EQ(outputs().size(), 6) << "one run, not two";
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 6);
}

TEST_F(ImageCompressionModelTest, FailedRunKeepsEarlierResults)
{
    loadAndWait({scriptedItem(jpegBytes(60, 40)), scriptedItem(jpegBytes(60, 40, 8))});
    compressAndWait();
    const QStringList earlier = m_model->state().resultPaths;
    ASSERT_EQ(earlier.size(), 2);
    // The first photo can still be compressed and the failure comes at the second, so the run has
    // an output of its own to take back.
    ASSERT_TRUE(QFile::remove(m_model->state().inputPaths[1])); // the second copy goes
    compressAndWait();
    ASSERT_TRUE(m_model->state().error);
    EXPECT_EQ(m_model->state().error->errorCase(), ProcessingError::Case::UnreadableFile);
    EXPECT_EQ(m_model->state().resultPaths, earlier);
    // The two files left are those of the earlier run, which the model still shows as its results.
    EXPECT_EQ(outputs().size(), 2) << "the failed run took its first output back";
    EXPECT_FALSE(m_model->isActionDisabled());
}

TEST_F(ImageCompressionModelTest, ReviewIsCountedOnlyAfterTheHistorySaved)
{
    // The database now refuses new records while the compression itself still works, which
    // separates a failed save from a failed run.
    ASSERT_TRUE(refuseHistoryInserts(m_history->databasePath()));
    loadAndWait({scriptedItem(jpegBytes(60, 40))});
    compressAndWait();
    EXPECT_EQ(m_model->state().resultPaths.size(), 1) << "the results show all the same";
    EXPECT_FALSE(m_model->state().error);
    EXPECT_EQ(reviewCount(), 0);
}

TEST(ImageCompressionModelPercent, SavedShare)
{
    struct Case {
        qint64 input, output;
        int percent;
    };
    // The share is rounded to the nearest percent with halves going up: 995,000 of 1,000,000 saves
    // 0.5 % and gives 1, while 995,001 saves 0.4999 % and gives 0. Output larger than its input
    // gives 0 and not a negative share, and an input of zero or less gives 0 without a division.
    for (const Case& c : {Case{1'000'000, 994'000, 1}, Case{1'000'000, 995'001, 0}, Case{1'000'000, 995'000, 1},
                          Case{1000, 250, 75}, Case{1000, 2000, 0}, Case{0, 10, 0}, Case{-5, 0, 0}, Case{1000, 0, 100}})
        EXPECT_EQ(ImageCompressionModel::savedPercent(c.input, c.output), c.percent) << c.input << " → " << c.output;
}
