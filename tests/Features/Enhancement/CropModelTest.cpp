/*
 * Runs the crop screen's model from a scripted pick to an exported file, with history, output and
 * working folders in a temporary directory. A pick is loaded in the background; typed sizes,
 * presets, drags and turns then change the fields and the crop box, which influence each other,
 * and resize starts the export. A guard flag keeps a size written from the box from re-fitting
 * that box, and queued work clears it, so the tests run the event loop between steps. The review
 * counter and the active window check belong to the whole process, so SetUp sets them for each
 * test.
 */
#include "Features/Enhancement/CropModel.h"

#include "Core/Models/ProcessedItem.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoPicker.h"
#include "Support/HistoryRefusal.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "Support/EncodedImage.h"
#include "Support/RealWait.h"

using namespace ImageTestFiles;

namespace {

constexpr double cropModelTolerance = 1e-9;

class CropModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The shared settings outlive a test, so a count left by an earlier export would upset the
        // checks for 0 and 1.
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        m_picker = std::make_shared<FakePhotoPicker>();
        CropModel::Environment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        environment.history = &m_history->mainContext();
        environment.workingRoot = workingRoot();
        QDir().mkpath(workingRoot());
        m_model = std::make_unique<CropModel>(m_picker, environment);
    }
    void TearDown() override
    {
        // The model holds a plain pointer into m_history and its workers use m_dir, so it goes
        // first and the pool is drained before either of them is destroyed with the fixture.
        m_model.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
        ReviewRequestService::setActiveWindowCheck({});
    }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    // Hidden files are counted too, so a leftover with a dotted name would show. A folder that
    // does not exist yet gives an empty list.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden); }
    qint64 reviewCount() const { return SettingsStore::shared().integer(ReviewRequestService::processCountKey); }
    const CropModel::State& s() const { return m_model->state(); }

    // Waits for the end of the load, not for its success, so it also serves picks that are
    // refused.
    void loadAndWait(const QByteArray& bytes)
    {
        m_model->load(scriptedItem(bytes));
        ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
    }
    void loadPhoto(int width, int height) { loadAndWait(encodedImage(markedImage(width, height), "JPEG", 90)); }
    // Lets the queued guard clearing run, as between two key presses.
    void settle() { QCoreApplication::processEvents(); }
    // Settling after each edit lets the guard raised by one edit drop before the next one is made.
    void type(bool widthField, const QString& text)
    {
        if (widthField)
            m_model->editWidth(text);
        else
            m_model->editHeight(text);
        settle();
    }
    // An export that is refused at once also passes the wait, since isProcessing is then still
    // false; callers check the outcome themselves.
    void exportAndWait()
    {
        m_model->resize();
        ASSERT_TRUE(RealWait::until([&] { return !s().isProcessing; }));
    }
    void expectBox(const CropBox& expected)
    {
        EXPECT_NEAR(s().box.origin.x(), expected.origin.x(), cropModelTolerance);
        EXPECT_NEAR(s().box.origin.y(), expected.origin.y(), cropModelTolerance);
        EXPECT_NEAR(s().box.size.width(), expected.size.width(), cropModelTolerance);
        EXPECT_NEAR(s().box.size.height(), expected.size.height(), cropModelTolerance);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<CropModel> m_model;
};

TEST_F(CropModelTest, LoadingKeepsTheFullUprightSizeInAPrivateCopy)
{
    const QString oriented = m_dir.filePath(QStringLiteral("six.jpg"));
    // Orientation 6 means the stored picture lies on its side, so the stored 4032 x 3024 has to
    // load as 3024 x 4032.
    ASSERT_TRUE(writeOrientedJpeg(oriented, markedImage(4032, 3024), 6));
    QFile file(oriented);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    loadAndWait(file.readAll());

    EXPECT_EQ(s().sourceSize, QSize(3024, 4032));
    EXPECT_EQ(s().width, u"3024");
    EXPECT_EQ(s().height, u"4032");
    EXPECT_LE(qMax(s().previewImage.width(), s().previewImage.height()), 2560);
    EXPECT_GT(s().previewImage.height(), s().previewImage.width());
    expectBox(CropBox{});
    EXPECT_FALSE(s().keepsAspectRatio);
    // The copy lies in the screen's own folder, not the shared temporary one.
    EXPECT_TRUE(s().inputPath.startsWith(workingRoot() + u'/'));
    EXPECT_TRUE(QFileInfo(s().inputPath).fileName().startsWith(u"resize-input-"));
    EXPECT_EQ(QFileInfo(QFileInfo(s().inputPath).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
}

TEST_F(CropModelTest, BadPicksKeepTheEarlierPhoto)
{
    loadPhoto(400, 300);
    const QString earlier = s().inputPath;
    const QString huge = m_dir.filePath(QStringLiteral("huge.png"));
    // A PNG header that claims 60000 x 60000 pixels lets the test offer a huge picture without
    // storing one.
    ASSERT_TRUE(writePngHeaderOnly(huge, 60000, 60000));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& bytes : {QByteArray("no picture in here"), file.readAll(), QByteArray()}) {
        loadAndWait(bytes);
        ASSERT_TRUE(s().error.has_value());
        EXPECT_EQ(s().error->errorCase(), ProcessingError::Case::MediaNotAvailable);
        EXPECT_EQ(s().inputPath, earlier);
        EXPECT_EQ(s().sourceSize, QSize(400, 300));
    }
    // Refused copies leave nothing behind: only the earlier photo's copy is there.
    EXPECT_EQ(QDir(QFileInfo(earlier).path()).entryList(QDir::Files).size(), 1);
}

TEST_F(CropModelTest, OfTwoQuickPicksOnlyTheSecondShows)
{
    // The gate holds the first pick back until the second has loaded, which fixes an order that
    // would otherwise be a matter of timing.
    auto gate = std::make_shared<PhotoPickerGate>();
    m_model->load(scriptedItem(encodedImage(markedImage(300, 200), "JPEG", 90), gate));
    m_model->load(scriptedItem(encodedImage(markedImage(200, 300), "JPEG", 90)));
    ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
    EXPECT_EQ(s().sourceSize, QSize(200, 300));
    gate->open();
    // Without this wait and the settling after it, the late first pick might not have been handled
    // yet when the size is checked again.
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    settle();
    EXPECT_EQ(s().sourceSize, QSize(200, 300));
    EXPECT_EQ(QDir(QFileInfo(s().inputPath).path()).entryList(QDir::Files).size(), 1) << "the older copy went";
}

TEST_F(CropModelTest, TypingUnderTheLockFollowsTheBox)
{
    loadPhoto(4000, 3000);
    m_model->setKeepsAspectRatio(true);
    type(true, QString());
    for (const char* text : {"1", "10", "100", "1000"})
        type(true, QString::fromLatin1(text));
    // The first key derives a height of 1 (0.75 rounds up), which makes the box square.
    EXPECT_EQ(s().width, u"1000");
    // Once the box is square, the later keys carry on from it, so 1000 gives 1000 rather than the
    // 750 of the photo's own 4:3.
    EXPECT_EQ(s().height, u"1000");

    // A box of 1200 x 900 pixels: width 1000 gives 750, then height 600 gives 800.
    loadPhoto(1200, 900);
    m_model->fillWholeImage();
    m_model->setKeepsAspectRatio(true);
    type(true, QStringLiteral("1000"));
    EXPECT_EQ(s().height, u"750");
    type(false, QStringLiteral("600"));
    EXPECT_EQ(s().width, u"800");
}

TEST_F(CropModelTest, SizeTextsThroughCouplingAndExport)
{
    loadPhoto(400, 300);
    struct Row {
        const char* width;
        const char* lockedHeight; // what the lock derives from a 4:3 box; null: unchanged
        bool exportStarts;
        std::optional<ProcessingError::Case> error;
        QSize exported;
    };
    using C = ProcessingError::Case;
    // The lock and the export read a text differently. "12.5" is a number to the lock, 12.5 x 0.75
    // = 9.375 giving 9, yet it is not a whole number and no export starts; "1e3" behaves alike.
    // "-5" and "0" derive nothing, but the export starts and ends in an error. "4097" derives
    // 3072.75, rounded to 3073, and is also refused after the start.
    const Row rows[] = {
        {"+0100", "75", true, std::nullopt, QSize(100, 75)},
        {"-5", nullptr, true, C::InvalidImageDimensions, {}},
        {"0", nullptr, true, C::InvalidImageDimensions, {}},
        {"12.5", "9", false, std::nullopt, {}},
        {" 800", nullptr, false, std::nullopt, {}},
        {"８００", nullptr, false, std::nullopt, {}},
        {"1e3", "750", false, std::nullopt, {}},
        {"1e300", nullptr, false, std::nullopt, {}},
        {"inf", nullptr, false, std::nullopt, {}},
        {"nan", nullptr, false, std::nullopt, {}},
        {"12345678901234567890", nullptr, false, std::nullopt, {}},
        {"4097", "3073", true, C::InvalidImageDimensions, {}},
    };
    for (const Row& row : rows) {
        const QString text = QString::fromUtf8(row.width);
        // Each row starts from an unlocked 4 x 3 with the whole photo, so a height that is still
        // "3" proves that the lock derived nothing. The lock goes on after both fields are typed,
        // or typing one would rewrite the other.
        m_model->chooseFreeRatio();
        m_model->fillWholeImage();
        type(false, QStringLiteral("3"));
        type(true, QStringLiteral("4"));
        m_model->setKeepsAspectRatio(true);
        // Clears the error of the row before, so that the checks below see this row's own.
        m_model->dismissError();
        type(true, text);
        EXPECT_EQ(s().height, row.lockedHeight ? QString::fromLatin1(row.lockedHeight) : QStringLiteral("3"))
            << row.width;

        const QStringList before = outputs();
        if (row.exported.isValid())
            type(false, QString::number(row.exported.height()));
        m_model->resize();
        // Read straight after the call, before the event loop runs, because an export that starts
        // and soon fails would otherwise look like one that never started.
        EXPECT_EQ(s().isProcessing, row.exportStarts) << row.width;
        ASSERT_TRUE(RealWait::until([&] { return !s().isProcessing; }));
        if (row.error) {
            ASSERT_TRUE(s().error.has_value()) << row.width;
            EXPECT_EQ(s().error->errorCase(), *row.error) << row.width;
        } else {
            EXPECT_FALSE(s().error.has_value()) << row.width;
        }
        if (row.exported.isValid())
            EXPECT_EQ(QImageReader(s().resultPath).size(), row.exported);
        else
            EXPECT_EQ(outputs(), before) << row.width;
    }
}

TEST_F(CropModelTest, PresetsSetTheirSizeAndSelection)
{
    loadPhoto(4000, 3000);
    m_model->applySocialPreset(SocialCropPreset::SixteenByNine);
    settle();
    EXPECT_EQ(s().width, u"1080");
    // 1080 x 9 / 16 is 607.5, rounded up.
    EXPECT_EQ(s().height, u"608");
    EXPECT_TRUE(s().keepsAspectRatio);
    for (const SocialCropPreset preset : SocialCropPresets::allCases())
        EXPECT_EQ(m_model->isPresetCardSelected(preset), preset == SocialCropPreset::SixteenByNine);

    m_model->applySocialPreset(SocialCropPreset::ThreeByFour);
    settle();
    expectBox({QPointF(0.246875, 0.05), QSizeF(0.50625, 0.9)});
    // A leading zero leaves the number at 1080 but deselects the card, so an equal value is not
    // enough for the selection.
    type(true, QStringLiteral("01080"));
    EXPECT_FALSE(m_model->isPresetCardSelected(SocialCropPreset::ThreeByFour));

    m_model->applySocialPreset(SocialCropPreset::TwoByThree);
    settle();
    m_model->applyAvatarPreset();
    settle();
    EXPECT_TRUE(m_model->isAvatarChipSelected());
    // The avatar size leaves the chosen social preset stored, yet no card shows as selected: the
    // stored preset alone does not tell which card is lit.
    EXPECT_EQ(s().socialPreset, SocialCropPreset::TwoByThree);
    for (const SocialCropPreset preset : SocialCropPresets::allCases())
        EXPECT_FALSE(m_model->isPresetCardSelected(preset));
    expectBox({QPointF(0.1625, 0.05), QSizeF(0.675, 0.9)});
}

TEST_F(CropModelTest, TurnsRefitTheBoxToTheFields)
{
    loadPhoto(4032, 3024);
    EXPECT_FALSE(m_model->isOriginalRatio() && s().keepsAspectRatio);
    m_model->applyOriginalRatio();
    settle();
    EXPECT_TRUE(m_model->isOriginalRatio());
    const QImage upright = s().previewImage;
    // The spy is created after settling, so changes from applying the ratio are not counted.
    QSignalSpy changes(m_model.get(), &CropModel::stateChanged);
    m_model->rotateClockwise();
    // One change for the turn and its new box: the screen redraws once per turn.
    EXPECT_EQ(changes.count(), 1);
    settle();
    EXPECT_EQ(m_model->turnedSize(), QSizeF(3024, 4032));
    EXPECT_EQ(m_model->canvasTurns(), 1);
    EXPECT_EQ(m_model->canvasImage().cacheKey(), upright.cacheKey()) << "the proxy is drawn turned, not copied";
    // The fields still say 4:3 on a photo that is now 3024 wide: the box is 0.9 x 3024 = 2721.6
    // wide and 2041.2 high, and 2041.2 / 4032 = 0.50625.
    expectBox({QPointF(0.05, 0.246875), QSizeF(0.9, 0.50625)});
    EXPECT_FALSE(m_model->isOriginalRatio());
    // With the first turn this makes four, and the count wraps to 0.
    for (int i = 0; i < 3; ++i)
        m_model->rotateClockwise();
    EXPECT_EQ(s().rotationTurns, 0);
}

TEST_F(CropModelTest, DragsWriteBackAndBlockPinchAndPan)
{
    loadPhoto(4032, 3024);
    const QSizeF rendered(400, 300);
    // 160 of 400 and 120 of 300 points are both 0.4, so the box shrinks from 0.9 to 0.5 each way.
    m_model->handleDragChanged(CropCornerHandle::BottomRight, QSizeF(-160, -120), rendered);
    // While a drag runs, pinch and pan do nothing; the double tap still works.
    m_model->pinchChanged(3);
    m_model->panChanged(QSizeF(40, 40));
    EXPECT_EQ(s().zoomScale, 1);
    EXPECT_EQ(s().panOffset, QSizeF(0, 0));
    m_model->doubleTap();
    EXPECT_EQ(s().zoomScale, 2);
    m_model->handleDragEnded();
    // (0.9 - 0.4) of 4032 and (0.9 - 0.4) of 3024.
    EXPECT_EQ(s().width, u"2016");
    EXPECT_EQ(s().height, u"1512");
    expectBox({QPointF(0.05, 0.05), QSizeF(0.5, 0.5)}); // the write-back did not re-fit the box
    settle();
    EXPECT_FALSE(s().isUpdatingDimensionsFromCrop);

    m_model->moveChanged(QSizeF(40, 0), QSizeF(400, 300));
    // Moving the box blocks the pinch as a corner drag does; after moveEnded a pinch to 6 is
    // accepted and capped at 4.
    m_model->pinchChanged(3);
    EXPECT_EQ(s().zoomScale, 2);
    m_model->moveEnded();
    EXPECT_NEAR(s().box.origin.x(), 0.15, cropModelTolerance);
    m_model->pinchChanged(6);
    EXPECT_EQ(s().zoomScale, 4);
    m_model->pinchChanged(1.04);
    m_model->pinchEnded();
    EXPECT_EQ(s().zoomScale, 1);

    // Under the lock a drag leaves the fields as they are.
    m_model->setKeepsAspectRatio(true);
    m_model->handleDragChanged(CropCornerHandle::TopLeft, QSizeF(-20, -20), rendered);
    m_model->handleDragEnded();
    EXPECT_EQ(s().width, u"2016");
}

TEST_F(CropModelTest, ExportRecordsOnceAndIgnoresASecondStart)
{
    loadPhoto(400, 300);
    m_model->editWidth(QStringLiteral("120"));
    m_model->editHeight(QStringLiteral("90"));
    m_model->resize();
    m_model->resize(); // the result card's retry while the first runs
    ASSERT_TRUE(RealWait::until([&] { return !s().isProcessing; }));
    // Drains the pool so that a second export, had it started, would have written its file before
    // the outputs are counted.
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    settle();
    EXPECT_EQ(outputs().size(), 1);
    const QList<ProcessedItemPtr> records = m_history->mainContext().fetchAll();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first()->toolID(), u"image-resize");
    EXPECT_EQ(reviewCount(), 1);
    EXPECT_EQ(s().resultInputPath, s().inputPath);
    EXPECT_TRUE(QFileInfo(s().resultPath).fileName().startsWith(u"resized-"));
}

TEST_F(CropModelTest, AHistoryThatCannotSaveStillShowsTheResult)
{
    // Inserts are refused through the database file after SetUp has opened the container on it, so
    // the export itself runs normally and the saving of its record is what fails.
    ASSERT_TRUE(refuseHistoryInserts(m_history->databasePath()));
    loadPhoto(400, 300);
    exportAndWait();
    EXPECT_TRUE(QFileInfo::exists(s().resultPath)) << "the result shows all the same";
    EXPECT_FALSE(s().error.has_value());
    EXPECT_EQ(reviewCount(), 0) << "the review prompt counts saved records only";
}

} // namespace
