/*
 * Drives the redaction screen's model from picking a picture through detection and box editing to
 * export, with scripted detectors in place of real recognition. Loading, detection and export
 * finish asynchronously, so tests start an action, wait until the state's busy flags are clear and
 * then read the state. The width of the test picture decides what detection finds, which lets a
 * test tell which picture a result belongs to. Output files, working copies and the history
 * database live in a temporary folder per test. Box arithmetic is tested apart, through the
 * model's static functions.
 */
#include "Features/Enhancement/Privacy/PrivacyRedactionModel.h"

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

#include <atomic>

namespace {

// Detectors that find a face per 100 pixels of the picture's width, wait at a gate when asked,
// and fail when the picture is exactly 99 pixels wide.
struct ScriptedDetection {
    // When set, text detection blocks here until the gate is opened, which holds one detection
    // back while a test goes on.
    std::shared_ptr<PhotoPickerGate> gate;
    std::atomic<bool> textless = false;

    // The returned functions keep a pointer to this object, so it must outlive every detection
    // that uses them.
    RedactionDetectors detectors()
    {
        RedactionDetectors d;
        d.textLines = [this](const QImage& image) -> QList<RecognizedTextLine> {
            if (gate)
                gate->wait();
            if (image.width() == 99)
                throw TextRecognitionFailed("broken");
            if (textless)
                throw TextRecognitionUnavailable("no data");
            return {};
        };
        d.faces = [](const QImage& image) {
            QList<QRectF> boxes;
            // Integer division: width 99 gives no box, 100 gives one and 300 gives three, side by
            // side at x = 0, 0.1 and 0.2.
            for (int i = 0; i < image.width() / 100; ++i)
                boxes << QRectF(0.1 * i, 0.1, 0.1, 0.1);
            return boxes;
        };
        d.codes = [](const QImage&) { return QList<QRectF>(); };
        return d;
    }
};

class PrivacyRedactionModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A test compares the text "2 selected", so the language must be fixed before the model
        // produces any.
        TestEnvironment::useLanguage(QStringLiteral("en"));
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The process count lives in shared settings, so it is cleared lest exports of earlier
        // tests add up. The check below reports no active window during the tests.
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        QDir().mkpath(workingRoot());
        PrivacyRedactionModel::Environment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        // Only a plain pointer is captured, so the history has to outlive the model. The members
        // are declared in that order, and TearDown drops the model first.
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = workingRoot();
        environment.detectors = m_detection.detectors();
        m_model = std::make_unique<PrivacyRedactionModel>(std::make_shared<FakePhotoPicker>(), environment);
    }
    void TearDown() override
    {
        // The order matters: a closed gate would keep a pool thread waiting and use up the whole
        // wait below. The pool is drained before the fixture's members go, since running detectors
        // still point into m_detection.
        if (m_detection.gate)
            m_detection.gate->open();
        m_model.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
        ReviewRequestService::setActiveWindowCheck({});
    }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden); }
    const PrivacyRedactionModel::State& s() const { return m_model->state(); }
    QList<ProcessedItemPtr> records() const { return ProcessingHistoryStore(m_history->mainContext()).items(); }
    // Waits until no loading, detection or export is under way. The covered preview is not among
    // these flags, so a test that needs it waits for it separately.
    void settle()
    {
        ASSERT_TRUE(RealWait::until([&] { return !s().isLoading && !s().isDetecting && !s().isExporting; }));
    }
    void pick(int width, int height = 80)
    {
        m_model->load(scriptedItem(pngBytes(ImageTestFiles::noisyImage(width, height))));
        settle();
    }

    QTemporaryDir m_dir;
    ScriptedDetection m_detection;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<PrivacyRedactionModel> m_model;
};

} // namespace

TEST(PrivacyRedactionBoxEdits, MovesAndResizesStayInsideThePicture)
{
    // A move puts the box's centre on the pointer, then limits it to the picture. In the first row
    // x would be 0.95 - 0.15 = 0.8 and is held at 1 - 0.3 = 0.7, while y is 0.5 - 0.1 = 0.4. A box
    // wider than the picture is cut to width 1 and starts at 0.
    const struct {
        QRectF box;
        QPointF pointer;
        QRectF moved;
    } moves[] = {
        {{0.1, 0.1, 0.3, 0.2}, {0.95, 0.5}, {0.7, 0.4, 0.3, 0.2}},
        {{0.5, 0.1, 0.3, 0.2}, {0.05, 0.5}, {0, 0.4, 0.3, 0.2}},
        {{0.2, 0.2, 1.2, 0.2}, {0.5, 0.5}, {0, 0.4, 1, 0.2}},
        {{0.1, 0.1, 0.3, 0.2}, {1.7, -0.4}, {0.7, 0, 0.3, 0.2}}, // beyond the canvas
    };
    for (const auto& m : moves) {
        const QRectF r = PrivacyRedactionModel::movedRect(m.box, m.pointer);
        EXPECT_NEAR(r.x(), m.moved.x(), 1e-9);
        EXPECT_NEAR(r.y(), m.moved.y(), 1e-9);
        EXPECT_NEAR(r.width(), m.moved.width(), 1e-9);
        EXPECT_NEAR(r.height(), m.moved.height(), 1e-9);
    }
    // A resize keeps the top-left corner and takes the pointer as the opposite one, with a minimum
    // side of 0.05. From x = 0.97 only 0.03 is left, so there the minimum gives way.
    const struct {
        QRectF box;
        QPointF pointer;
        QSizeF size;
    } resizes[] = {
        {{0.2, 0.3, 0.2, 0.2}, {1.5, 1.5}, {0.8, 0.7}},   // reaches exactly to the edges
        {{0.2, 0.3, 0.2, 0.2}, {0.1, 0.2}, {0.05, 0.05}}, // left of and above the origin
        {{0.97, 0.3, 0.02, 0.2}, {1.0, 0.6}, {0.03, 0.3}},
        {{0.97, 0.98, 0.02, 0.01}, {0.5, 0.5}, {0.03, 0.02}}, // the edge wins over the minimum
    };
    for (const auto& r : resizes) {
        const QRectF out = PrivacyRedactionModel::resizedRect(r.box, r.pointer);
        EXPECT_EQ(out.topLeft(), r.box.topLeft());
        EXPECT_NEAR(out.width(), r.size.width(), 1e-9);
        EXPECT_NEAR(out.height(), r.size.height(), 1e-9);
    }
}

TEST_F(PrivacyRedactionModelTest, ADragKeepsItsBoxAcrossEveryStep)
{
    pick(300);
    ASSERT_EQ(s().candidates.size(), 3);
    m_model->setConfirmed(s().candidates[1].id, true);
    // A copy, because s() refers to the live state, which the next calls change.
    const RedactionCandidate before = s().candidates[1];
    const QSizeF canvas(400, 300);
    m_model->move(before.id, QPointF(200, 150), canvas);
    m_model->move(before.id, QPointF(240, 150), canvas);
    // The resize starts from the box as the second move left it, with its top-left corner at
    // (0.55, 0.45).
    m_model->resize(before.id, QPointF(360, 280), canvas);
    const RedactionCandidate after = s().candidates[1];
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.kind, before.kind);
    EXPECT_TRUE(after.isConfirmed);
    EXPECT_NEAR(after.rect.x(), 0.55, 1e-9);    // centred on 240 / 400 with width 0.1
    EXPECT_NEAR(after.rect.right(), 0.9, 1e-9); // then its corner on 360 / 400
    EXPECT_NEAR(after.rect.bottom(), 280.0 / 300, 1e-9);
    const QList<RedactionCandidate> unchanged = s().candidates;
    // An id that belongs to no box must change nothing; a pointer event can arrive after its box
    // is gone.
    m_model->move(QUuid::createUuid(), QPointF(10, 10), canvas);
    EXPECT_EQ(s().candidates, unchanged);
}

TEST_F(PrivacyRedactionModelTest, BulkTogglesAndManualBoxesChangeOnlyConfirmation)
{
    pick(200);
    ASSERT_EQ(s().candidates.size(), 2);
    EXPECT_EQ(m_model->confirmedCount(), 0); // detection confirms nothing
    const QList<RedactionCandidate> detected = s().candidates;
    m_model->confirmAll();
    EXPECT_EQ(m_model->confirmedCount(), 2);
    // The covered preview is made in the background, so the test waits for it to exist before
    // checking that clearing the selection removes it at once.
    ASSERT_TRUE(RealWait::until([&] { return !s().covered.isNull(); }));
    m_model->clearSelection();
    EXPECT_EQ(s().candidates, detected);
    EXPECT_TRUE(s().covered.isNull());
    m_model->addManualArea();
    m_model->addManualArea();
    ASSERT_EQ(s().candidates.size(), 4);
    EXPECT_EQ(s().candidates[2].rect, PrivacyRedactionModel::manualArea);
    EXPECT_EQ(s().candidates[3].rect, PrivacyRedactionModel::manualArea);
    EXPECT_TRUE(s().candidates[3].isConfirmed);
    // Both manual boxes have the same rectangle, so only the id tells them apart when one is moved
    // or confirmed.
    EXPECT_NE(s().candidates[2].id, s().candidates[3].id);
    EXPECT_EQ(m_model->selectedCountText(), QStringLiteral("2 selected"));
}

TEST_F(PrivacyRedactionModelTest, ANewPictureNeverShowsBoxesOfAnOlderOne)
{
    pick(300);
    ASSERT_EQ(s().candidates.size(), 3);
    // A detection that fails on the new picture leaves no box of the old one.
    pick(99);
    ASSERT_TRUE(s().error);
    EXPECT_EQ(s().error->errorCase(), ProcessingError::Case::UnreadableFile);
    EXPECT_TRUE(s().candidates.isEmpty());
    // The picture itself loaded and stays on show; only its detection failed.
    EXPECT_EQ(s().picture.width(), 99);
    m_model->dismissError();

    // Two quick picks: the first one's slower detection never lands on the second picture.
    m_detection.gate = std::make_shared<PhotoPickerGate>();
    m_model->load(scriptedItem(pngBytes(ImageTestFiles::noisyImage(400, 80))));
    ASSERT_TRUE(RealWait::until([&] { return s().isDetecting; }));
    // This second reference keeps the gate alive for the waiting detection once the member is
    // reset. With the member empty, the next picture's detection runs straight through and
    // finishes first.
    const auto firstGate = m_detection.gate;
    m_detection.gate.reset();
    m_model->load(scriptedItem(pngBytes(ImageTestFiles::noisyImage(100, 80))));
    ASSERT_TRUE(RealWait::until([&] { return s().picture.width() == 100 && !s().isDetecting; }));
    firstGate->open();
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    // A late result is handed back through the event loop, so the loop has to run for a moment
    // after the pool is done. The first picture would bring 4 boxes, the second has 1.
    QTest::qWait(50);
    EXPECT_EQ(s().candidates.size(), 1);
    EXPECT_FALSE(s().error);

    // Without language data the faces and codes still come, and the screen knows text was not read.
    m_detection.textless = true;
    pick(200);
    EXPECT_FALSE(s().textSearched);
    EXPECT_EQ(s().candidates.size(), 2);
}

TEST_F(PrivacyRedactionModelTest, ExportWritesOneRecordedFileAndRefusesWithoutAConfirmedBox)
{
    pick(200);
    const QString copy = s().inputPath;
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("redaction-input-")));
    EXPECT_TRUE(copy.endsWith(QStringLiteral(".jpg")));
    // Detection confirms nothing by itself, so exporting right after a pick has no box to cover
    // and must end in NoInput with no file.
    m_model->exportImage();
    settle();
    ASSERT_TRUE(s().error);
    EXPECT_EQ(s().error->errorCase(), ProcessingError::Case::NoInput);
    EXPECT_TRUE(outputs().isEmpty());
    m_model->dismissError();

    m_model->confirmAll();
    m_model->setStyle(RedactionStyle::blur);
    m_model->exportImage();
    // The second call comes while the first is still at work and must be ignored, hence one file
    // and one history record below.
    m_model->exportImage(); // the result card's run-again while one runs
    settle();
    ASSERT_FALSE(s().error);
    EXPECT_EQ(outputs().size(), 1);
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first()->toolID(), PrivacyRedactionModel::toolID);
    EXPECT_EQ(QFileInfo(s().resultPath).fileName(), outputs().first());

    // A new pick drops the result and keeps the style.
    pick(100);
    EXPECT_TRUE(s().resultPath.isEmpty());
    EXPECT_EQ(s().style, RedactionStyle::blur);
    EXPECT_FALSE(QFileInfo::exists(copy)); // the earlier working copy went
}
