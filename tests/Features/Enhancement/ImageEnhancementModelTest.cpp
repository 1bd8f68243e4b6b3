/*
 * Drives the enhancement screen's model end to end with a fake photo picker, a history database in
 * a temporary folder and the real preview renderer wrapped in switches. Renders and exports run on
 * worker threads, so the tests act, then poll the state until it is idle before they check it.
 * Shared flags and a gate hold a render or an export at a chosen moment, which makes races such as
 * a second photo or a closed screen repeatable; they must be released before anything waits for
 * the workers to finish. The last test covers the slider arithmetic on its own.
 */
#include "Features/Enhancement/ImageEnhancementModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ProcessedItem.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoPicker.h"
#include "Support/HistoryRefusal.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "Support/EncodedImage.h"
#include "Support/RealWait.h"

#include <atomic>
#include <limits>

using namespace ImageTestFiles;

namespace {

QByteArray enhancementModelFileBytes(const QString& path)
{
    // A file that cannot be opened gives empty bytes, which the model treats like an empty pick.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Renders through the real chain, holding previews (not thumbnails) while `holdPreviews` is set,
// and failing the presets whose saturation is `failSaturation`.
struct EnhancementRendererControl {
    // Atomic because the test thread sets these while render jobs read them.
    std::atomic_bool holdPreviews = false;
    std::atomic_bool holdThumbnails = false;
    // Compared exactly with the saturation of a render; -1 matches no preset, so nothing fails by
    // default.
    std::atomic<float> failSaturation = -1;
    std::atomic_int previewsRendered = 0;
};

// Keeps the history, picker and switches as members that outlive the model, which is declared last
// and so is destroyed first. The switches are held by shared pointer, so a job that is still
// running keeps them alive.
class ImageEnhancementModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The count lives in the shared settings store, so a value left by an earlier test would
        // spoil reviewCount().
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        QDir().mkpath(workingRoot());
        m_model = makeModel();
    }
    void TearDown() override
    {
        // Releases come first: a held render loops until its flag clears and a held export waits
        // at the gate, so the wait for the pool below would otherwise run to its ceiling.
        m_control->holdPreviews = false;
        m_control->holdThumbnails = false;
        m_exportGate->open();
        m_model.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
        // Gives results that the finished jobs queued for this thread time to arrive while the
        // history still exists.
        settle(200);
        ReviewRequestService::setActiveWindowCheck({});
    }

    std::unique_ptr<ImageEnhancementModel> makeModel()
    {
        ImageEnhancementModel::Environment environment;
        // Captures the folder and the shared pointers by value and not the fixture, and reads the
        // hold flag only when an export asks for its service.
        environment.exporter = [out = outputFolder(), gate = m_exportGate, hold = m_holdExports] {
            if (*hold)
                gate->wait();
            return FileExportService(out);
        };
        HistoryContainer* history = m_history.get();
        // The raw pointer is valid only while m_history lives, so the container must outlast the
        // model and its exports.
        environment.history = [history] { return &history->mainContext(); };
        environment.workingRoot = workingRoot();
        environment.renderer = [control = m_control](const QImage& image, const ImageEnhancementSettings& settings) {
            // Previews and thumbnails come through the same renderer and are told apart by size
            // alone. A small photo's preview therefore counts as a thumbnail, so tests that hold
            // previews need a photo larger than the limit, such as 300 by 200.
            const bool thumbnail = qMax(image.width(), image.height()) <= ImageEnhancementModel::thumbnailMaximumSide;
            while (thumbnail ? control->holdThumbnails.load() : control->holdPreviews.load())
                QThread::msleep(2);
            if (settings.saturation == control->failSaturation)
                throw ProcessingError::unableToWrite();
            if (!thumbnail)
                ++control->previewsRendered;
            return ImageEnhancementService::preview(image, settings);
        };
        // m_now stays 0 in these tests, so a badge touch ended at once lasts 0 ms and is a tap.
        environment.clock = [this] { return m_now; };
        return std::make_unique<ImageEnhancementModel>(m_picker, environment);
    }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files); }
    qint64 reviewCount() const { return SettingsStore::shared().integer(ReviewRequestService::processCountKey); }
    const ImageEnhancementModel::State& s() const { return m_model->state(); }
    static void settle(int ms = 0) { QTest::qWait(ms); }

    void waitIdle()
    {
        // Leaves thumbnails out, which have their own wait. A failed assertion here ends only this
        // helper, not the calling test.
        ASSERT_TRUE(RealWait::until([&] { return !s().isLoading && !m_model->isPreviewRendering(); }));
    }
    void loadAndWait(const QByteArray& bytes)
    {
        m_model->load(scriptedItem(bytes));
        waitIdle();
    }
    void loadPhoto(int width, int height) { loadAndWait(encodedImage(markedImage(width, height), "JPEG", 90)); }
    void waitThumbnails()
    {
        ASSERT_TRUE(RealWait::until([&] { return !s().presetThumbnails.empty(); }));
    }
    void exportAndWait()
    {
        // If the model refuses to start, the flag never rises and the wait ends at once.
        m_model->enhance();
        ASSERT_TRUE(RealWait::until([&] { return !s().isProcessing; }));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker = std::make_shared<FakePhotoPicker>();
    std::shared_ptr<EnhancementRendererControl> m_control = std::make_shared<EnhancementRendererControl>();
    std::shared_ptr<PhotoPickerGate> m_exportGate = std::make_shared<PhotoPickerGate>();
    std::shared_ptr<std::atomic_bool> m_holdExports = std::make_shared<std::atomic_bool>(false);
    qint64 m_now = 0;
    std::unique_ptr<ImageEnhancementModel> m_model;
};

TEST_F(ImageEnhancementModelTest, AFreshScreenIsNeutralOnTheOriginalPreset)
{
    EXPECT_EQ(s().settings, ImageEnhancementSettings::neutral());
    EXPECT_EQ(s().selectedPreset, ImageEnhancementPreset::Original);
    EXPECT_EQ(s().selectedControlTab, EnhancementControlTab::Presets);
    EXPECT_TRUE(s().presetThumbnails.empty());
    EXPECT_FALSE(m_model->hasAdjustments());
    // No photo: the export changes nothing, not even the busy flag.
    m_model->enhance();
    EXPECT_FALSE(s().isProcessing);
}

TEST_F(ImageEnhancementModelTest, HasAdjustmentsJudgesPresetThenSlidersWithTheirTolerances)
{
    // The limits themselves still count as neutral: 20 K for temperature and 0.005 for the other
    // rows tried here. 6520 and 0.005 are unchanged, 6520.5 and 0.006 are not, and a contrast of
    // 0.994 is 0.006 below its neutral 1.
    const struct {
        EnhancementAdjustment adjustment;
        float value;
        bool expected;
    } cases[] = {
        {EnhancementAdjustment::Temperature, 6520, false},  {EnhancementAdjustment::Temperature, 6520.5f, true},
        {EnhancementAdjustment::Brightness, 0.005f, false}, {EnhancementAdjustment::Brightness, 0.006f, true},
        {EnhancementAdjustment::Sharpness, 0.005f, false},  {EnhancementAdjustment::Contrast, 0.994f, true},
    };
    for (const auto& c : cases) {
        m_model->resetAll();
        m_model->setAdjustment(c.adjustment, c.value);
        EXPECT_EQ(m_model->hasAdjustments(), c.expected) << c.value;
    }
    m_model->apply(ImageEnhancementPreset::Original);
    EXPECT_FALSE(m_model->hasAdjustments());
    // After a slider move the preset no longer counts; the values do.
    m_model->apply(ImageEnhancementPreset::Vibrant);
    // Brightness goes back to 0, but the preset's other values stay and keep the answer true.
    m_model->setAdjustment(EnhancementAdjustment::Brightness, 0);
    EXPECT_TRUE(m_model->hasAdjustments());
    // A preset other than the original counts even with neutral values.
    m_model->resetAll();
    m_model->apply(ImageEnhancementPreset::Cool);
    for (EnhancementAdjustment a : EnhancementAdjustments::allCases())
        m_model->setAdjustment(a, EnhancementAdjustments::row(a).defaultValue);
    EXPECT_FALSE(m_model->hasAdjustments()); // the slider moves cleared the selection
}

TEST_F(ImageEnhancementModelTest, PreviewHeightFollowsTheOfferedHeightAndTheShape)
{
    // The collapsed rows match the offered height less 60 with a floor of 320: 1000 gives 940, 400
    // gives 340, and 300 gives 320 instead of 240. A square or an empty size is treated like a
    // landscape photo.
    const QSize portrait(600, 800), landscape(800, 600), square(700, 700);
    const struct {
        double offered;
        bool collapsed;
        QSize size;
        double expected;
    } cases[] = {
        {1000, false, portrait, 330}, {1000, false, landscape, 230}, {1000, true, portrait, 940},
        {400, false, portrait, 220},  {400, false, landscape, 160},  {400, true, landscape, 340},
        {300, true, landscape, 320},  {1000, false, square, 230},    {1000, false, QSize(), 230},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ImageEnhancementModel::previewHeight(c.offered, c.collapsed, c.size), c.expected)
            << c.offered << ' ' << c.collapsed << ' ' << c.size.width() << 'x' << c.size.height();
}

TEST_F(ImageEnhancementModelTest, LoadingMakesUprightBasesFromAPrivateCopyAndRendersThePreview)
{
    const QString turned = m_dir.filePath(QStringLiteral("six.jpg"));
    // Stored 2400 by 1200 with orientation 6, a quarter turn, so the upright photo is 1200 by
    // 2400. Fitting its long side to 1080 and to 160 gives the 540 by 1080 and 80 by 160 checked
    // below.
    ASSERT_TRUE(writeOrientedJpeg(turned, markedImage(2400, 1200), 6));
    loadAndWait(enhancementModelFileBytes(turned));
    ASSERT_FALSE(s().error.has_value());
    EXPECT_EQ(s().previewImage.size(), QSize(540, 1080));
    EXPECT_EQ(s().thumbnailBaseImage.size(), QSize(80, 160));
    EXPECT_TRUE(m_model->isPortrait());
    EXPECT_EQ(s().adjustedPreview.size(), s().previewImage.size());
    // A small canvas draws the half-size copy, a large one the whole base.
    EXPECT_EQ(m_model->displayedImage(540).size(), QSize(270, 540));
    // For this photo 540 still gets the half-size copy, and from 541 on the whole base is drawn.
    EXPECT_EQ(m_model->displayedImage(541), s().adjustedPreview);
    EXPECT_TRUE(s().inputPath.startsWith(workingRoot() + u'/'));
    EXPECT_TRUE(QFileInfo(s().inputPath).fileName().startsWith(u"enhance-input-"));
    EXPECT_TRUE(s().inputPath.endsWith(u".jpg"));
    // The folder that holds the copy must be closed to the group and to other users.
    EXPECT_EQ(QFileInfo(QFileInfo(s().inputPath).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
    waitThumbnails();
    EXPECT_EQ(s().presetThumbnails.size(), 11u);
    // The copies go with the model (once its jobs end).
    const QString folder = QFileInfo(s().inputPath).path();
    // The folder path was read out first because s() goes through the model. The folder is
    // expected gone only after the jobs have ended and the event loop has run.
    m_model.reset();
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    settle(50);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ImageEnhancementModelTest, OddPhotosLoadWithoutStallOrCrash)
{
    QImage alpha(64, 40, QImage::Format_ARGB32);
    alpha.fill(qRgba(200, 30, 30, 90));
    const QString huge = m_dir.filePath(QStringLiteral("huge.png"));
    // A header that claims 60000 by 60000, or 3.6 billion pixels, must be turned down instead of
    // decoded.
    ASSERT_TRUE(writePngHeaderOnly(huge, 60000, 60000));
    const struct {
        const char* name;
        QByteArray bytes;
        bool hasPreview;
    } cases[] = {
        {"png named jpg", encodedImage(markedImage(120, 80), "PNG", 90), true},
        {"alpha png", encodedImage(alpha, "PNG", 90), true},
        {"one pixel", encodedImage(markedImage(1, 1), "JPEG", 90), true},
        {"over the pixel cap", enhancementModelFileBytes(huge), false},
        {"no picture", QByteArray("no picture in here"), false},
    };
    for (const auto& c : cases) {
        loadAndWait(c.bytes);
        // A photo that cannot be previewed is still accepted: no error, hasPhoto() true, and just
        // no image to draw.
        EXPECT_FALSE(s().error.has_value()) << c.name;
        EXPECT_TRUE(m_model->hasPhoto()) << c.name;
        EXPECT_EQ(!s().previewImage.isNull(), c.hasPreview) << c.name;
        EXPECT_EQ(!m_model->displayedImage().isNull(), c.hasPreview) << c.name;
    }
    // Every orientation gives upright bases: a quarter turn swaps the sides.
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const QString turned = m_dir.filePath(QStringLiteral("turned-%1.jpg").arg(orientation));
        ASSERT_TRUE(writeOrientedJpeg(turned, markedImage(120, 60), orientation));
        loadAndWait(enhancementModelFileBytes(turned));
        // Orientations 5 to 8 include a quarter turn; 2 to 4 do not.
        const QSize upright = orientation >= 5 ? QSize(60, 120) : QSize(120, 60);
        EXPECT_EQ(s().previewImage.size(), upright) << orientation;
        EXPECT_EQ(s().adjustedPreview.size(), upright) << orientation;
    }
    loadAndWait(QByteArray("no picture in here"));
    // The workbench stays without a preview; the export names the unreadable file.
    exportAndWait();
    ASSERT_TRUE(s().error.has_value());
    EXPECT_EQ(s().error->errorCase(), ProcessingError::Case::UnreadableFile);
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(ImageEnhancementModelTest, AnEmptyPickKeepsTheEarlierPhoto)
{
    loadAndWait(QByteArray());
    ASSERT_TRUE(s().error.has_value());
    EXPECT_EQ(s().error->errorCase(), ProcessingError::Case::MediaNotAvailable);
    EXPECT_FALSE(m_model->hasPhoto());
    m_model->dismissError();
    loadPhoto(300, 200);
    const QString earlier = s().inputPath;
    m_model->apply(ImageEnhancementPreset::Warm);
    loadAndWait(QByteArray());
    EXPECT_EQ(s().error->errorCase(), ProcessingError::Case::MediaNotAvailable);
    EXPECT_EQ(s().inputPath, earlier);
    EXPECT_EQ(s().selectedPreset, ImageEnhancementPreset::Warm);
    // One file means that the failed pick left no copy of its own behind.
    EXPECT_EQ(QDir(QFileInfo(earlier).path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ImageEnhancementModelTest, ANewPhotoResetsTheLookZoomAndResultButKeepsTabAndCollapse)
{
    loadPhoto(300, 200);
    m_model->selectControlTab(EnhancementControlTab::Texture);
    m_model->toggleControlsPanel();
    m_model->applyAutoEnhance();
    m_model->canvas()->pinchChanged(2);
    // A pan takes effect only on a zoomed canvas, so the pinch has to come first.
    m_model->canvas()->panChanged({20, 10});
    waitIdle();
    exportAndWait();
    ASSERT_FALSE(s().resultPath.isEmpty());
    const QString first = s().inputPath;

    loadPhoto(200, 300);
    EXPECT_EQ(s().settings, ImageEnhancementSettings::neutral());
    EXPECT_EQ(s().selectedPreset, ImageEnhancementPreset::Original);
    EXPECT_DOUBLE_EQ(m_model->canvas()->state().zoomScale, 1);
    EXPECT_EQ(m_model->canvas()->state().panOffset, QSizeF(0, 0));
    EXPECT_TRUE(s().resultPath.isEmpty());
    EXPECT_EQ(s().selectedControlTab, EnhancementControlTab::Texture);
    EXPECT_TRUE(s().isControlsPanelCollapsed);
    // The earlier photo's copy is nobody's any more.
    EXPECT_FALSE(QFileInfo::exists(first));
}

TEST_F(ImageEnhancementModelTest, OfTwoQuickPicksOnlyTheSecondShows)
{
    auto gate = std::make_shared<PhotoPickerGate>();
    // The closed gate keeps this first pick from delivering until the second has been loaded and
    // shown.
    m_model->load(scriptedItem(encodedImage(markedImage(300, 200), "JPEG", 90), gate));
    m_model->load(scriptedItem(encodedImage(markedImage(200, 300), "JPEG", 90)));
    waitIdle();
    EXPECT_EQ(s().previewImage.size(), QSize(200, 300));
    gate->open();
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    settle(50);
    // The late first photo must change nothing and leave no second file in the folder.
    EXPECT_EQ(s().previewImage.size(), QSize(200, 300));
    EXPECT_EQ(QDir(QFileInfo(s().inputPath).path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ImageEnhancementModelTest, SliderChangesDuringAHeldRenderGiveOneMoreRenderOfTheNewest)
{
    loadPhoto(300, 200);
    // The model counts a render when it starts, so the held one already adds 1.
    const int before = m_model->previewRenderCount();
    m_control->holdPreviews = true;
    m_model->setAdjustment(EnhancementAdjustment::Brightness, 0.001f);
    ASSERT_TRUE(m_model->isPreviewRendering());
    // These 100 further changes arrive while one render is held. They collapse into a single
    // follow-up render with the newest value, 0.001 × 101 = 0.101.
    for (int i = 1; i <= 100; ++i)
        m_model->setAdjustment(EnhancementAdjustment::Brightness, 0.001f * float(i + 1));
    EXPECT_EQ(m_model->previewRenderCount(), before + 1);
    EXPECT_EQ(s().selectedPreset, std::nullopt);
    m_control->holdPreviews = false;
    waitIdle();
    EXPECT_EQ(m_model->previewRenderCount(), before + 2);
    EXPECT_EQ(m_model->adjustedPreviewSettings(), s().settings);
    EXPECT_FLOAT_EQ(m_model->adjustedPreviewSettings().brightness, 0.101f);
}

TEST_F(ImageEnhancementModelTest, ARenderOfAnEarlierPhotoIsNeverShown)
{
    loadPhoto(300, 200);
    m_control->holdPreviews = true;
    m_model->apply(ImageEnhancementPreset::Monochrome);
    m_model->load(scriptedItem(encodedImage(markedImage(200, 300), "JPEG", 90)));
    // waitIdle() would time out here, because the render of the first photo is still held.
    ASSERT_TRUE(RealWait::until([&] { return s().previewImage.size() == QSize(200, 300); }));
    // Everything shown from now on is of the second photo.
    bool earlierShown = false;
    // Watches each state change, as a preview of the first photo could appear briefly and be gone
    // again by the final check.
    QObject::connect(m_model.get(), &ImageEnhancementModel::stateChanged,
                     [&] { earlierShown = earlierShown || s().adjustedPreview.size() == QSize(300, 200); });
    m_control->holdPreviews = false;
    waitIdle();
    EXPECT_FALSE(earlierShown);
    EXPECT_EQ(s().adjustedPreview.size(), QSize(200, 300));
    EXPECT_EQ(m_model->adjustedPreviewSettings(), ImageEnhancementSettings::neutral());
}

TEST_F(ImageEnhancementModelTest, PresetsAndAutoEnhanceSetTheValuesTheHighlightAndEndComparing)
{
    loadPhoto(300, 200);
    m_model->canvas()->badgeTouchBegan();
    m_model->canvas()->badgeTouchEnded(); // a tap: locked
    ASSERT_TRUE(m_model->canvas()->state().isCompareLocked);
    // While comparing, the unedited base is shown in place of the adjusted preview.
    EXPECT_EQ(m_model->displayedImage(), s().previewImage);

    m_model->apply(ImageEnhancementPreset::Warm);
    EXPECT_EQ(s().settings, ImageEnhancementPresets::settings(ImageEnhancementPreset::Warm));
    EXPECT_EQ(s().selectedPreset, ImageEnhancementPreset::Warm);
    EXPECT_FALSE(m_model->canvas()->isComparing());
    // Choosing the selected preset again must keep it and not switch it off.
    m_model->apply(ImageEnhancementPreset::Warm);
    EXPECT_EQ(s().settings, ImageEnhancementPresets::settings(ImageEnhancementPreset::Warm));

    m_model->canvas()->canvasPressChanged(true);
    m_model->applyAutoEnhance();
    EXPECT_FALSE(m_model->canvas()->isComparing());
    const ImageEnhancementSettings expected{0.04f, 1.14f, 1.1f, 6350, 0.85f, 0.35f, 0.45f};
    EXPECT_EQ(s().settings, expected);
    EXPECT_EQ(s().selectedPreset, std::nullopt);
    waitIdle();
    EXPECT_EQ(m_model->adjustedPreviewSettings(), expected);
    EXPECT_EQ(m_model->displayedImage(), s().adjustedPreview);

    // Reset-all: the original preset, neutral values, the preview rendered again.
    const int renders = m_model->previewRenderCount();
    m_model->resetAll();
    EXPECT_EQ(s().settings, ImageEnhancementSettings::neutral());
    EXPECT_EQ(s().selectedPreset, ImageEnhancementPreset::Original);
    waitIdle();
    EXPECT_EQ(m_model->previewRenderCount(), renders + 1);
    // On neutral values too.
    m_model->resetAll();
    EXPECT_EQ(s().selectedPreset, ImageEnhancementPreset::Original);
}

TEST_F(ImageEnhancementModelTest, RowsClearTheSelectionAndHoldTheirRange)
{
    m_model->apply(ImageEnhancementPreset::Film);
    m_model->resetAdjustment(EnhancementAdjustment::Brightness);
    EXPECT_EQ(s().selectedPreset, std::nullopt);
    // Only the reset row changes; the preset's contrast stays although its highlight is gone.
    EXPECT_EQ(s().settings.contrast, ImageEnhancementPresets::settings(ImageEnhancementPreset::Film).contrast);
    // An unchanged row's reset still clears the selection.
    m_model->resetAll();
    m_model->resetAdjustment(EnhancementAdjustment::Shadows);
    EXPECT_EQ(s().selectedPreset, std::nullopt);
    m_model->setAdjustment(EnhancementAdjustment::Contrast, 3);
    // The upper limit is 1.8 held as a float, which widens to this double; a comparison with the
    // double 1.8 would fail.
    EXPECT_EQ(double(s().settings.contrast), 1.7999999523162842);
    m_model->setAdjustment(EnhancementAdjustment::Temperature, 100);
    EXPECT_EQ(s().settings.temperature, 4000);
    m_model->setAdjustment(EnhancementAdjustment::Saturation, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s().settings.saturation, 1);
}

TEST_F(ImageEnhancementModelTest, ThumbnailsArriveWholeAndNeverForAnEarlierPhoto)
{
    m_control->failSaturation = 0; // the monochrome preset fails
    // Held across both loads, so the first photo's thumbnails cannot arrive before the second
    // photo is in place.
    m_control->holdThumbnails = true;
    loadPhoto(600, 400);
    loadPhoto(400, 600);
    m_control->holdThumbnails = false;
    // The first map to arrive is already the second photo's.
    waitThumbnails();
    // Ten of eleven: the failed preset is left out and the others still arrive together.
    EXPECT_EQ(s().presetThumbnails.size(), 10u);
    EXPECT_FALSE(s().presetThumbnails.count(ImageEnhancementPreset::Monochrome));
    // 400 × 160 / 600 is 106.7, so the width is 107; the first photo would give 160 by 107.
    for (const auto& [preset, image] : s().presetThumbnails)
        EXPECT_EQ(image.size(), QSize(107, 160)) << ImageEnhancementPresets::rawValue(preset).toStdString();
}

TEST_F(ImageEnhancementModelTest, TheExportUsesTheValuesOfItsStartAndRecordsOnce)
{
    loadPhoto(300, 200);
    m_model->apply(ImageEnhancementPreset::Cool);
    *m_holdExports = true;
    m_model->enhance();
    ASSERT_TRUE(s().isProcessing);
    EXPECT_EQ(m_model->actionTitle(), AppLocalization::string(QStringLiteral("正在生成...")));
    m_model->enhance(); // the result card's retry while it runs
    // Changed while the export is held; the result must still carry the values enhance() started
    // with.
    m_model->setAdjustment(EnhancementAdjustment::Saturation, 0);
    m_exportGate->open();
    ASSERT_TRUE(RealWait::until([&] { return !s().isProcessing; }));
    waitIdle();
    ASSERT_EQ(outputs().size(), 1);
    ASSERT_FALSE(s().resultPath.isEmpty()) << "a render asked for before the result arrived keeps it";
    // A reference export of the same input with the Cool values, written to its own folder so that
    // outputs() does not count it.
    const QString expected =
        ImageEnhancementService(FileExportService(m_dir.filePath(QStringLiteral("ref"))))
            .enhance(s().inputPath, ImageEnhancementPresets::settings(ImageEnhancementPreset::Cool));
    EXPECT_EQ(QImage(s().resultPath), QImage(expected));
    EXPECT_EQ(s().resultInputPath, s().inputPath);

    const QList<ProcessedItemPtr> records = m_history->mainContext().fetchAll();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first()->toolID(), u"image-enhance");
    EXPECT_EQ(reviewCount(), 1);

    // A slider moved now removes the result card once its preview is shown.
    m_model->setAdjustment(EnhancementAdjustment::Brightness, 0.2f);
    waitIdle();
    EXPECT_TRUE(s().resultPath.isEmpty());
}

TEST_F(ImageEnhancementModelTest, AFailedHistorySaveShowsTheResultWithoutAReviewCount)
{
    // From here on the database turns down inserts. The exported image counts as a success all the
    // same, but only a recorded export raises the review count.
    ASSERT_TRUE(refuseHistoryInserts(m_dir.filePath(QStringLiteral("history.sqlite"))));
    loadPhoto(300, 200);
    exportAndWait();
    EXPECT_FALSE(s().resultPath.isEmpty());
    EXPECT_FALSE(s().error.has_value());
    EXPECT_EQ(reviewCount(), 0);
}

TEST_F(ImageEnhancementModelTest, AnExportOutlivesTheScreenAndStillRecords)
{
    loadPhoto(300, 200);
    *m_holdExports = true;
    m_model->enhance();
    // The screen closes while its export is held at the gate. The output file, the history record
    // and the cleanup must then come about without the model.
    m_model.reset();
    m_exportGate->open();
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    ASSERT_TRUE(RealWait::until([&] { return m_history->mainContext().fetchAll().size() == 1; }));
    EXPECT_EQ(outputs().size(), 1);
    // Its working folder went once it ended.
    settle(50);
    EXPECT_TRUE(QDir(workingRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(EnhancementAdjustmentsTest, ChangedTestSliderStepsAndValueTexts)
{
    using A = EnhancementAdjustment;
    using namespace EnhancementAdjustments;
    // The mark on a row uses a limit of 0.001, tighter than the 0.005 that hasAdjustments()
    // allows, so a row can count as changed while the screen as a whole counts as unadjusted.
    EXPECT_FALSE(isChanged(A::Brightness, 0.0010f));
    EXPECT_TRUE(isChanged(A::Brightness, 0.0011f));
    EXPECT_FALSE(isChanged(A::Sharpness, 0.0010f));
    EXPECT_TRUE(isChanged(A::Sharpness, 0.0011f));
    EXPECT_EQ(double(valueAtSliderPosition(A::Contrast, sliderSteps(A::Contrast))), 1.7999999523162842);
    EXPECT_EQ(valueAtSliderPosition(A::Contrast, 0), 0.5f);
    EXPECT_EQ(sliderSteps(A::Temperature), 4500);
    EXPECT_EQ(valueAtSliderPosition(A::Temperature, sliderPosition(A::Temperature, 6350)), 6350);
    for (A a : allCases()) {
        const EnhancementAdjustmentRow& r = row(a);
        // The default must survive the trip to a slider step and back exactly.
        EXPECT_EQ(valueAtSliderPosition(a, sliderPosition(a, r.defaultValue)), r.defaultValue);
        EXPECT_EQ(sliderPosition(a, 1e9f), sliderSteps(a));
    }
    // Grouping and the decimal mark follow the locale passed in.
    EXPECT_EQ(valueText(A::Temperature, 6500, QLocale(QLocale::English, QLocale::UnitedStates)), u"6,500");
    EXPECT_EQ(valueText(A::Brightness, 0.25f, QLocale(QLocale::German, QLocale::Germany)), u"0,25");
}

} // namespace
