/*
 * Checks the way from a camera frame to the outline on screen: throttling by frame time,
 * detection, smoothing, and delivery to a receiver's thread. Detectors passed in as functions make
 * the outcomes predictable, and semaphores hold an analysis open where timing matters. The later
 * tests put the analyzer behind a camera session with a fake camera and check live outlines,
 * unplugging and photo capture. Frame times are given by the tests and must advance by more than
 * 0.1 s for a frame to be analysed.
 */
#include "Features/Documents/Scanner/FrameAnalyzer.h"
#include "Features/Documents/Scanner/DocumentCameraSession.h"
#include "Support/DocumentPhotoGenerator.h"
#include "Support/FakeCameraSession.h"
#include "Support/RealWait.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace FrameAnalyzerTestCases {

// A square with sides of 0.6 in fractions of the frame, moved right by dx. All corners move
// equally, so shifted(a) and shifted(b) lie exactly |a - b| apart, which is the distance the
// smoothing cases rely on.
DocumentQuad shifted(double dx)
{
    return {QPointF(0.2 + dx, 0.2), QPointF(0.8 + dx, 0.2), QPointF(0.8 + dx, 0.8), QPointF(0.2 + dx, 0.8)};
}

// Rounds instead of truncating, since a product just below a whole number would lose a microsecond
// and blur the case at exactly 0.1 s.
qint64 us(double seconds)
{
    return qint64(std::llround(seconds * 1e6));
}

TEST(FrameAnalyzerTest, ThrottleOnTheFramesClock)
{
    int detections = 0;
    FrameAnalyzer analyzer([&](const QImage&, ScanMode) {
        ++detections;
        return std::optional<DocumentQuad>(shifted(0));
    });
    const QImage frame(64, 36, QImage::Format_RGB32);
    // Time counts from the last analysed frame, not the last one to arrive: 0.30001 passes because
    // it is 0.10001 s after 0.2, although 0.3 was refused just before it.
    const struct {
        double seconds;
        bool analysed;
    } frames[] = {
        {0.05, false},                                // within 0.1 s of the clock's start
        {0.2, true},     {0.25, false}, {0.3, false}, // exactly 0.1 s later is still too soon
        {0.30001, true}, {1.0, true},   {1.05, false}, {1.2, true},
    };
    // The outer optional tells whether the frame was analysed at all; the inner one, unused here,
    // whether an outline is shown.
    for (const auto& f : frames)
        EXPECT_EQ(analyzer.analyse(frame, us(f.seconds)).has_value(), f.analysed) << f.seconds;
    EXPECT_EQ(detections, 4);
    EXPECT_NEAR(FrameAnalyzer::aspect({1920, 1080}), 1.7778, 1e-4);
    // An empty size has no ratio, so 0.75 is returned instead of dividing by zero.
    EXPECT_EQ(FrameAnalyzer::aspect({0, 0}), 0.75);
}

TEST(FrameAnalyzerTest, SmoothingSteps)
{
    using Step = std::pair<std::optional<DocumentQuad>, std::optional<DocumentQuad>>; // detection, shown
    const DocumentQuad s = shifted(0);
    // A moderate move covers 28 % of the way in one step: 0.05 x 0.28 = 0.014.
    const DocumentQuad followed = shifted(0.05 * 0.28);
    // Each step pairs a detection with the outline expected after it. A jump is adopted in full
    // once a second detection lands near the first, as 0.21 does after 0.2; 0.4 after 0.2 does not
    // confirm it. With nothing shown, as after the fifth miss, a detection is taken at once. A
    // detection also resets the miss count: the last miss of the sixth case would otherwise be the
    // fifth.
    const struct {
        const char* name;
        QList<Step> steps;
    } cases[] = {
        {"tiny moves are ignored", {{s, s}, {shifted(0.01), s}}},
        {"a moderate move is followed 28 %", {{s, s}, {shifted(0.05), followed}}},
        {"a jump needs a second frame", {{s, s}, {shifted(0.2), s}, {shifted(0.21), shifted(0.21)}}},
        {"a stray detection never moves it", {{s, s}, {shifted(0.2), s}, {shifted(0.4), s}, {s, s}}},
        {"four misses keep, the fifth clears",
         {{s, s}, {{}, s}, {{}, s}, {{}, s}, {{}, s}, {{}, std::nullopt}, {shifted(0.3), shifted(0.3)}}},
        {"a detection ends a run of misses", {{s, s}, {{}, s}, {{}, s}, {{}, s}, {{}, s}, {s, s}, {{}, s}}},
        {"no outline, no detection", {{{}, std::nullopt}}},
    };
    for (const auto& c : cases) {
        // A new smoother for each case, since it remembers the shown outline, a pending jump and
        // the misses.
        LiveQuadSmoother smoother;
        int index = 0;
        for (const Step& step : c.steps) {
            const std::optional<DocumentQuad> shown = smoother.feed(step.first);
            ASSERT_EQ(shown.has_value(), step.second.has_value()) << c.name << " step " << index;
            if (shown) {
                EXPECT_LT(LiveQuadSmoother::maxCornerDistance(*shown, *step.second), 1e-12)
                    << c.name << " step " << index;
            }
            ++index;
        }
    }
}

TEST(FrameAnalyzerTest, AModeChangeStartsAfresh)
{
    QList<ScanMode> modes;
    DocumentQuad next = shifted(0);
    // The detector reads next by reference, so the test can change its answer between frames. The
    // frames are 0.2 s apart and all pass the throttle.
    FrameAnalyzer analyzer([&](const QImage&, ScanMode mode) {
        modes << mode;
        return std::optional<DocumentQuad>(next);
    });
    const QImage frame(64, 36, QImage::Format_RGB32);
    EXPECT_EQ(**analyzer.analyse(frame, us(0.2)), shifted(0));
    next = shifted(0.3);
    EXPECT_EQ(**analyzer.analyse(frame, us(0.4)), shifted(0)) << "one stray detection";
    analyzer.setScanMode(ScanMode::page);
    EXPECT_EQ(**analyzer.analyse(frame, us(0.6)), shifted(0.3)) << "the former outline is gone";
    EXPECT_EQ(modes, QList<ScanMode>({ScanMode::document, ScanMode::document, ScanMode::page}));
}

TEST(FrameAnalyzerTest, FramesArrivingMidAnalysisAreDroppedAndResultsQueued)
{
    // The first semaphore tells the test that detection has begun, the second keeps it there until
    // the test lets go, so the second frame is sure to arrive mid-analysis.
    QSemaphore entered, release;
    FrameAnalyzer analyzer([&](const QImage&, ScanMode) {
        entered.release();
        release.acquire();
        return std::optional<DocumentQuad>(shifted(0));
    });
    QObject receiver;
    QList<std::pair<std::optional<DocumentQuad>, double>> results;
    analyzer.setResultHandler(&receiver, [&](const std::optional<DocumentQuad>& quad, double aspect) {
        EXPECT_EQ(QThread::currentThread(), receiver.thread());
        results.append({quad, aspect});
    });
    const QImage frame(1920, 1080, QImage::Format_RGB32);
    EXPECT_TRUE(analyzer.submit(frame, us(0.2)));
    entered.acquire();
    EXPECT_FALSE(analyzer.submit(frame, us(0.4))) << "dropped while the first is analysed";
    release.release();
    analyzer.waitForIdle();
    // An idle analyzer has only queued its result; the event loop of the receiver's thread still
    // has to deliver it.
    ASSERT_TRUE(RealWait::until([&] { return results.size() == 1; }));
    EXPECT_NEAR(results[0].second, 1920.0 / 1080, 1e-9);

    // A result for a receiver that is gone is not delivered.
    auto gone = std::make_unique<QObject>();
    analyzer.setResultHandler(gone.get(), [&](const std::optional<DocumentQuad>&, double) { ADD_FAILURE(); });
    // Released in advance, so this detection runs through without waiting for the test.
    release.release();
    EXPECT_TRUE(analyzer.submit(frame, us(0.6)));
    analyzer.waitForIdle();
    // The order matters: the analysis is over, the receiver is destroyed, and only then are events
    // processed, so a result still queued for it would show up as a failure.
    gone.reset();
    QCoreApplication::processEvents();
}

// A frame of `format` filled with mid grey (every plane at 128 is grey in YUV).
QVideoFrame greyFrame(QVideoFrameFormat::PixelFormat format, QSize size, qint64 start)
{
    QVideoFrame frame(QVideoFrameFormat(size, format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // NV12 has two planes and the other two formats have one. The mapped size includes any padding
    // at the end of the rows.
    for (int plane = 0; plane < frame.planeCount(); ++plane)
        std::memset(frame.bits(plane), 128, size_t(frame.mappedBytes(plane)));
    frame.unmap();
    frame.setStartTime(start);
    return frame;
}

TEST(FrameAnalyzerTest, CameraPixelFormatsReachTheDetectorAsPictures)
{
    QList<QImage> seen;
    // The detector runs on another thread than the test, so the list is guarded on both sides.
    std::mutex mutex;
    FrameAnalyzer analyzer([&](const QImage& image, ScanMode) {
        std::lock_guard lock(mutex);
        seen << image;
        return std::nullopt;
    });
    qint64 start = us(0.2);
    for (const auto format :
         {QVideoFrameFormat::Format_YUYV, QVideoFrameFormat::Format_NV12, QVideoFrameFormat::Format_BGRA8888}) {
        EXPECT_TRUE(analyzer.submit(greyFrame(format, QSize(640, 480), start)));
        analyzer.waitForIdle();
        // Steps of 0.2 s get past the throttle; these submits pass no time of their own, so the
        // start time stored in the frame has to count.
        start += us(0.2);
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 3);
    for (const QImage& image : seen) {
        EXPECT_EQ(image.size(), QSize(640, 480));
        // The conversion from YUV may stretch the range: 128 in video range becomes about (128 -
        // 16) x 255 / 219 = 130, hence a tolerance.
        EXPECT_NEAR(qGray(image.pixel(320, 240)), 128, 20);
    }
}

TEST(FrameAnalyzerTest, TheCameraSessionPublishesTheLiveOutline)
{
    auto owned = std::make_unique<FakeCameraSession>();
    // The session takes ownership below; this pointer is for steering the fake and is valid only
    // as long as the session lives.
    FakeCameraSession* camera = owned.get();
    DocumentCameraSession session(std::move(owned));
    bool setUp = false;
    session.checkPermissionAndSetup([&] { setUp = true; });
    ASSERT_TRUE(RealWait::until([&] { return setUp; }));
    EXPECT_TRUE(session.state().isAuthorized);
    session.start();
    EXPECT_TRUE(session.state().isRunning);

    // A sheet on a desk in a landscape webcam frame, analysed as it comes.
    const DocumentPhotoGenerator::Photo sheet = DocumentPhotoGenerator::centredSheet(QSize(1280, 720));
    const QImage& frame = sheet.image;
    double at = 0.2;
    // Frames are fed repeatedly because one arriving mid-analysis is dropped. Each is 0.15 s later
    // than the last, enough for the throttle, and processing events lets the queued results in.
    ASSERT_TRUE(RealWait::until([&] {
        camera->showFrame(frame, at += 0.15);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        return session.state().detectedLiveQuad.has_value();
    }));
    EXPECT_NEAR(session.state().liveQuadAspect, 1280.0 / 720, 1e-9);
    const DocumentQuad& live = *session.state().detectedLiveQuad;
    EXPECT_LT(DocumentPhotoGenerator::largestCornerError(
                  {live.topLeft, live.topRight, live.bottomRight, live.bottomLeft}, *sheet.sheet),
              0.03)
        << "the outline in the frame's own coordinates, not turned";

    session.setScanMode(ScanMode::page);
    EXPECT_FALSE(session.state().detectedLiveQuad) << "a mode change clears the outline at once";
    session.toggleTorch();
    EXPECT_FALSE(session.state().isTorchOn) << "no torch";

    // Unplugged mid-session: stopped, no outline, the camera counts as unavailable.
    camera->unplug();
    EXPECT_FALSE(session.state().isRunning);
    EXPECT_FALSE(session.state().isAuthorized);
    EXPECT_FALSE(session.state().detectedLiveQuad);
    // A frame after the stop: the analyzer is drained and events are processed before the check,
    // so a late outline would have had its chance to appear.
    camera->showFrame(frame, at += 1);
    session.analyzer().waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(session.state().detectedLiveQuad) << "no outline while stopped";
}

TEST(FrameAnalyzerTest, ACaptureAnswersOnce)
{
    auto owned = std::make_unique<FakeCameraSession>();
    FakeCameraSession* camera = owned.get();
    // Set before the setup runs, because the session learns about the torch there.
    camera->hasTorch = true;
    DocumentCameraSession session(std::move(owned));
    session.checkPermissionAndSetup({});
    ASSERT_TRUE(RealWait::until([&] { return session.state().hasTorch; }));
    session.toggleTorch();
    EXPECT_TRUE(session.state().isTorchOn);

    QList<std::optional<QImage>> first, second;
    QObject receiver;
    session.capturePhoto(&receiver, [&](const std::optional<QImage>& photo) { first << photo; });
    EXPECT_TRUE(session.state().isCapturing);
    session.capturePhoto(&receiver, [&](const std::optional<QImage>& photo) { second << photo; });
    // The refusal comes within the call, while the first capture is still pending, and the camera
    // sees a single request.
    ASSERT_EQ(second.size(), 1);
    EXPECT_FALSE(second[0]) << "a second capture gets none at once";
    EXPECT_EQ(camera->flashRequests, QList<bool>({true})) << "the torch asks for the flash";
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::white);
    camera->finishCapture(photo);
    ASSERT_TRUE(RealWait::until([&] { return !first.isEmpty(); }));
    EXPECT_EQ(first.size(), 1);
    EXPECT_TRUE(first[0]);
    EXPECT_FALSE(session.state().isCapturing);

    // A failed capture answers none.
    session.capturePhoto(&receiver, [&](const std::optional<QImage>& photo) { first << photo; });
    // A failure is answered too, with an empty photo, so a caller waiting for the result is not
    // left hanging.
    camera->finishCapture(std::nullopt);
    ASSERT_TRUE(RealWait::until([&] { return first.size() == 2; }));
    EXPECT_FALSE(first[1]);
}

} // namespace FrameAnalyzerTestCases
