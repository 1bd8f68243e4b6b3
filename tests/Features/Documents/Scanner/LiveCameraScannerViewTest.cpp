/*
 * Exercises the live scanner screen with a fake camera: start-up, viewfinder, capture, corner
 * editor, and back to the viewfinder until the pages are handed over. The fixture scripts what
 * would otherwise vary, namely the camera's answers, the outline found in a captured photo and the
 * picked library image. Tests move along by waiting for a phase or for the editor to appear, since
 * detection and cropping finish later through the event loop. The last tests check how a frame is
 * placed in the view and how the screen behaves without a camera.
 */
#include "Features/Documents/Scanner/LiveCameraScannerView.h"

#include "Core/Localization/AppLocalization.h"

#include "Features/Documents/Scanner/CameraPreviewView.h"
#include "Features/Documents/Scanner/CornerEditorCanvas.h"
#include "Features/Documents/Scanner/DocumentCameraSession.h"
#include "Features/Documents/Scanner/PerspectiveCropView.h"
#include "Support/DocumentPhotoGenerator.h"
#include "Support/EncodedImage.h"
#include "Support/FakeCameraSession.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QAbstractButton>
#include <QLabel>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

namespace LiveCameraScannerViewTestCases {

using Phase = LiveCameraScannerView::Phase;

QImage photo(const QColor& color = QColor(230, 230, 230))
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

class LiveCameraScannerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Animations are a process-wide setting, so TearDown has to switch them on again.
        CornerEditorCanvas::setAnimationsEnabled(false);
        m_window.resize(480, 800);
        m_window.show();
    }
    void TearDown() override
    {
        // The view goes before the window that is its parent; a deleted child leaves its parent's
        // list, so it is not deleted twice. If a test never opened a view, the pointer is null and
        // nothing happens.
        delete m_view;
        CornerEditorCanvas::setAnimationsEnabled(true);
    }

    // Builds the screen over a fresh fake camera. With answersSetup false the camera holds back
    // its answer until answerSetup is called, which keeps the screen in its starting phase. A
    // cancel callback that records the call is added unless the test brings its own.
    LiveCameraScannerView* open(LiveCameraScannerView::Callbacks callbacks = {}, bool answersSetup = true)
    {
        auto camera = std::make_unique<FakeCameraSession>();
        camera->answersSetup = answersSetup;
        // Taken before the camera is moved into the view, which owns it from then on; the pointer
        // is stale once that view is deleted.
        m_camera = camera.get();
        if (!callbacks.onCancel)
            callbacks.onCancel = [this] { m_calls << QStringLiteral("cancel"); };
        m_view = new LiveCameraScannerView(std::move(callbacks), std::move(camera), m_picker, &m_window);
        m_view->setCaptureDetector([this](const QImage&, ScanMode mode) {
            m_captureModes << mode;
            // Copied on the calling thread, so the worker never touches the fixture's member while
            // a test changes it.
            const std::optional<DocumentQuad> found = m_captureFinds;
            return QtConcurrent::run([found] { return found; });
        });
        // The editor's own detection finds nothing here, so an outline seen in the editor is the
        // one the scanner passed in.
        m_view->setEditorDetector(
            [](const QImage&) { return QtConcurrent::run([] { return std::optional<DocumentQuad>(); }); });
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window, RealWait::ceilingMs));
        return m_view;
    }
    // Takes a photo; the editor opens on it.
    PerspectiveCropView* shoot(const QImage& picture = photo())
    {
        // Needs the viewfinder with a running camera. The photo is answered by hand, then outline
        // detection runs on a worker, so the editor opens only after events have been processed.
        m_view->captureAndProceed();
        EXPECT_TRUE(m_camera->isCapturePending());
        m_camera->finishCapture(picture);
        EXPECT_TRUE(RealWait::until([this] { return m_view->editor() != nullptr; }));
        return m_view->editor();
    }
    void confirm()
    {
        // Confirming hands the cropped page to the scanner and returns to the viewfinder. The wait
        // is needed before the next shot, as the crop need not be finished when the call returns.
        m_view->editor()->model()->applyCropAndFinish();
        ASSERT_TRUE(RealWait::until([this] { return m_view->phase() == Phase::viewfinder; }));
    }
    // Looks up a widget below the view by object name and type; it yields null when there is no
    // match.
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return m_view->findChild<T*>(QString::fromLatin1(name));
    }

    QWidget m_window;
    LiveCameraScannerView* m_view = nullptr;
    FakeCameraSession* m_camera = nullptr;
    std::shared_ptr<FakePhotoPicker> m_picker = std::make_shared<FakePhotoPicker>();
    std::optional<DocumentQuad> m_captureFinds;
    QList<ScanMode> m_captureModes;
    QStringList m_calls;
};

TEST_F(LiveCameraScannerViewTest, SpinnerUntilTheCameraAnswersThenNoticeOrViewfinder)
{
    open({}, false);
    EXPECT_EQ(m_view->phase(), Phase::starting);
    EXPECT_TRUE(find("live-camera-spinner")->isVisible());
    // Set before the answer is given, because the answer decides between the viewfinder and the
    // notice.
    m_camera->available = false;
    m_camera->answerSetup();
    EXPECT_EQ(m_view->phase(), Phase::unavailable);
    ASSERT_TRUE(find("live-camera-unavailable")->isVisible());
    saveScreenshot(&m_window, QStringLiteral("live-camera-no-camera"));
    QTest::mouseClick(find<QAbstractButton>("live-camera-unavailable-cancel"), Qt::LeftButton);
    EXPECT_EQ(m_calls, QStringList({QStringLiteral("cancel")}));
    EXPECT_EQ(m_view->phase(), Phase::unavailable) << "the presenter removes the screen";

    // The library import works without a camera.
    m_picker->answers << PhotoPickerResult{{scriptedItem(pngBytes(photo(Qt::white)))}, {}};
    QTest::mouseClick(find<QAbstractButton>("live-camera-unavailable-import"), Qt::LeftButton);
    ASSERT_TRUE(RealWait::until([this] { return m_view->editor() != nullptr; }));
    EXPECT_EQ(m_view->editor()->model()->rawImage().size(), QSize(800, 600));
    EXPECT_TRUE(m_view->editor()->model()->shouldAutoDetectOnAppear()) << "the editor looks for the outline itself";
}

TEST_F(LiveCameraScannerViewTest, TheLiveOutlineIsDrawnOverTheFrame)
{
    open();
    ASSERT_TRUE(RealWait::until([this] { return m_view->phase() == Phase::viewfinder; }));
    EXPECT_TRUE(m_view->session()->state().isRunning);
    EXPECT_FALSE(find("live-camera-torch")->isVisible()) << "no torch, no torch button";
    EXPECT_TRUE(find("live-camera-done-placeholder")->isVisible());
    EXPECT_FALSE(find("live-camera-done")->isVisible());
    EXPECT_EQ(find<QLabel>("live-camera-hint-text")->text(),
              AppLocalization::string(QStringLiteral("scan.shutter.hint")));

    const QImage frame = DocumentPhotoGenerator::centredSheet(QSize(1280, 720)).image;
    double at = 0.2;
    // Repeats frames with rising times until an outline is published; a single frame could be
    // dropped or its result still be queued.
    ASSERT_TRUE(RealWait::until([&] {
        m_camera->showFrame(frame, at += 0.15);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        return m_view->session()->state().detectedLiveQuad.has_value();
    }));
    EXPECT_EQ(find<QLabel>("live-camera-hint-text")->text(),
              AppLocalization::string(QStringLiteral("scan.shutter.locked")));
    QTest::mouseClick(find<QAbstractButton>("live-camera-grid"), Qt::LeftButton);
    EXPECT_TRUE(m_view->isShowingGrid());
    QCoreApplication::processEvents();
    saveScreenshot(&m_window, QStringLiteral("live-camera-viewfinder"));

    // The mode toggle: page, then back to the whole sheet; the next capture detects in that mode.
    auto* mode = find<QAbstractButton>("live-camera-mode");
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_EQ(m_view->session()->state().scanMode, ScanMode::page);
    // Switching the mode clears the outline within the click, so no outline from the former mode
    // remains on screen.
    EXPECT_FALSE(m_view->session()->state().detectedLiveQuad);
    EXPECT_EQ(mode->text(), AppLocalization::string(QStringLiteral("scan.mode.page")));
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_EQ(mode->text(), AppLocalization::string(QStringLiteral("scan.mode.document")));
    shoot();
    // One entry only: live frames go through the session's analyzer, not through the capture
    // detector, and the mode is the one in force after toggling twice.
    EXPECT_EQ(m_captureModes, QList<ScanMode>({ScanMode::document}));
}

TEST_F(LiveCameraScannerViewTest, ACaptureOpensTheEditorWithTheBestOutlineAtHand)
{
    open();
    ASSERT_TRUE(RealWait::until([this] { return m_view->phase() == Phase::viewfinder; }));
    // Neither a detection nor a live outline: the outline inset by 0.06.
    EXPECT_EQ(shoot()->model()->quad(), DocumentQuad::defaultInset(0.06));
    EXPECT_FALSE(m_view->session()->state().isRunning) << "the camera stops under the editor";
    // The scanner has already looked for an outline in a captured photo, so the editor need not
    // search again, unlike with an imported picture.
    EXPECT_FALSE(m_view->editor()->model()->shouldAutoDetectOnAppear());
    m_view->editor()->model()->retake();
    ASSERT_TRUE(RealWait::until([this] { return m_view->phase() == Phase::viewfinder; }));
    EXPECT_TRUE(m_view->session()->state().isRunning);

    // The still photo's own outline wins.
    const DocumentQuad detected{QPointF(0.1, 0.1), QPointF(0.9, 0.12), QPointF(0.88, 0.9), QPointF(0.12, 0.88)};
    // Has to be set before the shot, as the detector reads it when the photo arrives.
    m_captureFinds = detected;
    EXPECT_EQ(shoot()->model()->quad(), detected);
    m_view->editor()->model()->cancel();
    ASSERT_TRUE(RealWait::until([this] { return m_view->phase() == Phase::viewfinder; }));

    // No detection in the still: the live outline of the shutter press.
    m_captureFinds.reset();
    const QImage frame = DocumentPhotoGenerator::centredSheet(QSize(1280, 720)).image;
    double at = 10;
    ASSERT_TRUE(RealWait::until([&] {
        m_camera->showFrame(frame, at += 0.15);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        return m_view->session()->state().detectedLiveQuad.has_value();
    }));
    // A copy, not a reference: taking the photo stops the camera, and the live outline in the
    // state may be gone by the time the editor is open.
    const DocumentQuad live = *m_view->session()->state().detectedLiveQuad;
    // Completes the order of preference: an outline found in the photo, else the live one at the
    // shutter press, else the inset by 0.06.
    EXPECT_EQ(shoot()->model()->quad(), live);
    EXPECT_TRUE(m_view->scannedPages().isEmpty()) << "retake and cancel keep the count";

    // A failed capture changes nothing; the camera keeps running.
    m_view->editor()->model()->cancel();
    ASSERT_TRUE(RealWait::until([this] { return m_view->phase() == Phase::viewfinder; }));
    m_view->captureAndProceed();
    EXPECT_FALSE(find<QAbstractButton>("live-camera-shutter")->isEnabled()) << "no second press while capturing";
    m_camera->finishCapture(std::nullopt);
    // Waits for workers and then delivers what they queued, so an editor opened late by the failed
    // capture would be noticed here.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_view->phase(), Phase::viewfinder);
    EXPECT_TRUE(m_view->session()->state().isRunning);
    EXPECT_TRUE(find<QAbstractButton>("live-camera-shutter")->isEnabled());
}

TEST_F(LiveCameraScannerViewTest, DoneCallsOnlyTheCallbackThatWasSet)
{
    // One round per callback. Exactly one of the two is set each time, so the sizes checked below
    // show both that it was called once and that the other stayed silent.
    for (const bool pages : {true, false}) {
        SCOPED_TRACE(pages);
        QList<QList<ScannedDocumentPage>> pageCalls;
        QList<QList<QImage>> imageCalls;
        LiveCameraScannerView::Callbacks callbacks;
        if (pages)
            callbacks.onCompletePages = [&](const QList<ScannedDocumentPage>& list) { pageCalls << list; };
        else
            callbacks.onComplete = [&](const QList<QImage>& list) { imageCalls << list; };
        // Removes the view of the previous round, and its camera with it; in the first round the
        // pointer is null. The open call below replaces both pointers.
        delete m_view;
        open(callbacks);
        ASSERT_TRUE(RealWait::until([this] { return m_view->phase() == Phase::viewfinder; }));
        for (const QColor& color : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
            shoot(photo(color));
            confirm();
        }
        ASSERT_EQ(m_view->scannedPages().size(), 3);
        auto* done = find<QAbstractButton>("live-camera-done");
        EXPECT_TRUE(done->isVisible());
        EXPECT_FALSE(find("live-camera-done-placeholder")->isVisible());
        if (pages)
            saveScreenshot(&m_window, QStringLiteral("live-camera-three-pages"));
        QTest::mouseClick(done, Qt::LeftButton);
        EXPECT_EQ(pageCalls.size(), pages ? 1 : 0);
        EXPECT_EQ(imageCalls.size(), pages ? 0 : 1);
        if (pages) {
            EXPECT_EQ(pageCalls[0].size(), 3);
            // Comparing the third page shows that the order of capture is kept and that the pages
            // keep their identity.
            EXPECT_EQ(pageCalls[0][2].id, m_view->scannedPages()[2].id);
        } else {
            ASSERT_EQ(imageCalls[0].size(), 3);
            // Equal cache keys mean that both images share the same pixel data, so the finished
            // picture is handed over without being processed again.
            EXPECT_EQ(imageCalls[0][2].cacheKey(), m_view->scannedPages()[2].processedImage.cacheKey());
        }
        EXPECT_TRUE(m_view->session()->state().isRunning) << "done stops nothing";
    }
}

TEST_F(LiveCameraScannerViewTest, UnpluggedMidSessionShowsTheNotice)
{
    open();
    ASSERT_TRUE(RealWait::until([this] { return m_view->phase() == Phase::viewfinder; }));
    m_camera->unplug();
    EXPECT_EQ(m_view->phase(), Phase::unavailable);
    EXPECT_TRUE(find("live-camera-unavailable")->isVisible());
    m_view->hide();
    // A lower bound, as it does not matter here whether the unplugging or the hiding stopped the
    // camera.
    EXPECT_GE(m_camera->stopCount, 1);
}

TEST(LiveCameraPlacementTest, FrameRectangles)
{
    // The frame keeps its aspect, covers the whole view and is centred, so the surplus hangs over
    // on both sides. For 300 x 600 and 0.75 the height decides: the width is 600 x 0.75 = 450, and
    // x is -(450 - 300) / 2 = -75. For 600 x 300 the width decides: the height is 600 / 0.75 =
    // 800, and y is -250.
    const struct {
        QSizeF view;
        double aspect;
        QRectF rect;
    } cases[] = {
        {{300, 600}, 0.75, {-75, 0, 450, 600}},
        {{600, 300}, 0.75, {0, -250, 600, 800}},
        {{1280, 720}, 1280.0 / 720, {0, 0, 1280, 720}},
        {{400, 800}, 1920.0 / 1080, {-(800 * 1920.0 / 1080 - 400) / 2, 0, 800 * 1920.0 / 1080, 800}},
        {{300, 0}, 0.75, {0, -200, 300, 400}}, // no height: the frame's own aspect
    };
    for (const auto& c : cases) {
        const QRectF r = CameraPreviewView::frameRect(c.view, c.aspect);
        EXPECT_NEAR(r.x(), c.rect.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.rect.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.rect.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.rect.height(), 1e-9);
    }
    // Outline corners are fractions of the placed frame, not of the view. In the 450 x 600
    // rectangle at x = -75, the point (0.5, 0.5) lands at -75 + 225 = 150 and 300, the middle of
    // the view.
    const QPolygonF placed = CameraPreviewView::outlinePolygon(
        {QPointF(0, 0), QPointF(0.5, 0.5), QPointF(1, 1), QPointF(0, 1)}, {300, 600}, 0.75);
    EXPECT_EQ(placed[0], QPointF(-75, 0));
    EXPECT_EQ(placed[1], QPointF(150, 300));
}

TEST(LiveCameraSystemTest, WithoutACameraTheRealSessionShowsTheNotice)
{
    // The outcome depends on the hardware, so the test is skipped where a camera is present.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    QWidget window;
    window.resize(480, 800);
    window.show();
    // Passing no camera makes the view use the real one. Declared after the window, the view is
    // destroyed first, so the window never tries to delete an object on the stack.
    LiveCameraScannerView view({}, nullptr, std::make_shared<FakePhotoPicker>(), &window);
    view.show();
    ASSERT_TRUE(RealWait::until([&] { return view.hasRequestedPermission(); }));
    EXPECT_EQ(view.phase(), Phase::unavailable);
}

} // namespace LiveCameraScannerViewTestCases
