/*
 * Drives the editor model with canvas points, the way a view would, and reads back the normalised
 * outline, the loupe, the pictures and the delivered results. The fixture's editor() supplies a
 * model whose detector is a stub: it counts its calls in m_detections and answers with whatever
 * m_found holds at that moment. Detection, filter previews and the final crop deliver their
 * results later, so a test starts the work, calls settle(), and only then checks the outcome.
 * Checks placed before settle() look at the busy or pending state instead.
 */
#include "Features/Documents/Scanner/CornerEditorModel.h"

#include "Features/Documents/Scanner/DocumentQuadExpectations.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Corner = CornerEditorModel::CornerPosition;

// A 400 × 300 picture on an 800 × 600 canvas: the image rectangle is the whole canvas, and a
// normalised point (x, y) sits at (800x, 600y).
class CornerEditorModelTest : public ::testing::Test {
protected:
    static QImage picture(QSize size = {400, 300})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        // A mark in the top-left corner shows which way the picture is turned.
        image.setPixel(0, 0, qRgb(255, 0, 0));
        return image;
    }
    // The stub detector captures the fixture, so the model must not outlive the test. The canvas
    // size is set here because drag points can't be turned into picture coordinates without it.
    std::unique_ptr<CornerEditorModel> editor(std::optional<DocumentQuad> quad = std::nullopt,
                                              DocumentFilterMode filter = DocumentFilterMode::original)
    {
        auto model = std::make_unique<CornerEditorModel>(picture(), quad, filter, m_id);
        model->setCanvasSize({800, 600});
        // The returned future is already finished, so no detection work runs in the background;
        // only the model's handling of the result may still be due. Set m_found before the call
        // that starts a detection, as it is read right here.
        model->setDetector([this](const QImage&) {
            ++m_detections;
            QPromise<std::optional<DocumentQuad>> promise;
            promise.start();
            promise.addResult(m_found);
            // A QPromise destroyed before finish() cancels its future, and the model would then
            // see no result.
            promise.finish();
            return promise.future();
        });
        return model;
    }
    // Waits for workers of the global pool first, because they may post their results to this
    // thread, then handles those events. The second pass picks up anything that the first one
    // caused to be queued.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static QPointF at(double x, double y) { return {800 * x, 600 * y}; }

    QUuid m_id = QUuid::createUuid();
    int m_detections = 0;
    // Empty by default, which makes the stub report that no document was found.
    std::optional<DocumentQuad> m_found;
};

// With the other corners at (0.94, 0.06) and (0.06, 0.94), the top left corner must keep x + y
// below 1 for the outline to stay convex. (0.4, 0.4) gives 0.8 and passes, (0.5, 0.5) gives
// exactly 1 and is refused, and (0.3, 0.25) gives 0.55 and passes again within the same drag.
TEST_F(CornerEditorModelTest, DragThatFoldsTheOutlineIsRefusedUntilItUnfolds)
{
    auto model = editor();
    expectQuadNear(model->quad(), DocumentQuad::defaultInset(0.06), "inset outline first");
    model->updateCorner(Corner::topLeft, at(0.4, 0.4));
    EXPECT_EQ(model->activeCorner(), Corner::topLeft);
    EXPECT_EQ(model->quad().topLeft, QPointF(0.4, 0.4));
    // On the diagonal from top right to bottom left, then beyond it: the corner waits.
    for (const QPointF& refused : {at(0.5, 0.5), at(0.7, 0.7)}) {
        model->updateCorner(Corner::topLeft, refused);
        EXPECT_EQ(model->quad().topLeft, QPointF(0.4, 0.4));
    }
    model->updateCorner(Corner::topLeft, at(0.3, 0.25));
    EXPECT_EQ(model->quad().topLeft, QPointF(0.3, 0.25));
    model->endDrag();
    EXPECT_FALSE(model->activeCorner());
    EXPECT_FALSE(model->loupe());
}

TEST_F(CornerEditorModelTest, CornersStayOnThePicture)
{
    auto model = editor();
    // Beyond the canvas on both axes: 900 is held at 800 and 700 at 600, which is (1, 1).
    model->updateCorner(Corner::bottomRight, {900, 700});
    EXPECT_EQ(model->quad().bottomRight, QPointF(1, 1));
    // Each axis is held on its own: x stops at 1 while y still follows the pointer to 300 / 600 =
    // 0.5.
    model->updateCorner(Corner::bottomRight, {850, 300});
    EXPECT_EQ(model->quad().bottomRight, QPointF(1, 0.5));
    model->endDrag();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A coordinate that is not a number must not get into the outline; it lands on 0, as the
    // negative one does.
    model->updateCorner(Corner::topLeft, {nan, -40});
    EXPECT_EQ(model->quad().topLeft, QPointF(0, 0));
}

TEST_F(CornerEditorModelTest, PressGoesToTheTopmostTargetWithin24Points)
{
    // A very flat outline: top left (80, 300) and bottom left (80, 312) overlap.
    auto model = editor(DocumentQuad{{0.1, 0.5}, {0.9, 0.5}, {0.9, 0.52}, {0.1, 0.52}});
    // Among the corners in reach the last in the order top left, top right, bottom right, bottom
    // left wins, not the nearest. (80, 290) is 10 from top left and 22 from bottom left, yet takes
    // bottom left; (720, 300) lies right on top right and still takes bottom right, 12 away.
    const struct {
        QPointF press;
        std::optional<Corner> grabbed;
    } cases[] = {
        {{80, 306}, Corner::bottomLeft},   // within both: the later one
        {{80, 290}, Corner::bottomLeft},   // 22 from bottom left too
        {{80, 287}, Corner::topLeft},      // 13 from top left, 25 from bottom left
        {{720, 300}, Corner::bottomRight}, // right pair alike
        {{104, 300}, Corner::topLeft},     // exactly 24 away counts; 26 from bottom left
        {{400, 100}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->hitTest(c.press), c.grabbed) << c.press.x() << "," << c.press.y();
}

TEST_F(CornerEditorModelTest, LoupeSitsAboveTheCornerAndFlipsAndStaysInside)
{
    // The centre lies 95 above the corner, or 95 below it when the loupe's top would come nearer
    // than 10 to the canvas top. With a radius of 55, a corner at y = 160 puts the centre at 65
    // and the top at 10, which just fits; y = 150 would put the top at 0, so the centre goes to
    // 245. Sideways the centre stays between 67 and 733, 12 more than the radius from either side.
    const struct {
        QPointF corner;
        QPointF centre;
    } cases[] = {
        {{400, 150}, {400, 245}}, // top would be at 0: below
        {{400, 300}, {400, 205}}, {{20, 300}, {67, 205}},
        {{790, 300}, {733, 205}}, {{400, 160}, {400, 65}}, // top exactly 10 from the canvas top: stays above
    };
    for (const auto& c : cases)
        EXPECT_EQ(CornerEditorModel::loupeCenter(c.corner, {800, 600}), c.centre)
            << c.corner.x() << "," << c.corner.y();

    auto model = editor();
    model->updateCorner(Corner::topRight, at(0.75, 0.5));
    const auto loupe = model->loupe();
    ASSERT_TRUE(loupe);
    EXPECT_EQ(loupe->center, QPointF(600, 205));
    // The corner's point of the 2.4-fold picture lies at the loupe's centre.
    EXPECT_EQ(loupe->imageRect.size(), QSizeF(1920, 1440));
    // The rectangle is in the loupe's own coordinates, so its origin is usually negative: 55 -
    // 1440 = -1385 across and 55 - 720 = -665 down.
    EXPECT_EQ(loupe->imageRect.topLeft() + QPointF(1920 * 0.75, 1440 * 0.5), QPointF(55, 55));
}

TEST_F(CornerEditorModelTest, FourTurnsGiveBackThePictureAndTheOutline)
{
    const DocumentQuad start{{0.1, 0.2}, {0.8, 0.1}, {0.9, 0.9}, {0.2, 0.7}};
    auto model = editor(start);
    // QImage shares its data implicitly, so this copy keeps the unturned pixels whatever the model
    // does later.
    const QImage original = model->rawImage();
    model->rotateClockwise();
    EXPECT_EQ(model->rawImage().size(), QSize(300, 400));
    // With the original filter no preview has to be computed, so the shown picture follows the
    // turn without settle().
    EXPECT_EQ(model->displayImage().size(), QSize(300, 400));
    EXPECT_EQ(model->rawImage().pixel(299, 0), qRgb(255, 0, 0)); // the mark went to the top right
    expectQuadNear(model->quad(), start.rotatedClockwise(), "one turn");
    for (int i = 0; i < 3; ++i)
        model->rotateClockwise();
    EXPECT_EQ(model->rawImage(), original);
    // Pixels come back exactly, but the corners pass through floating-point arithmetic, hence the
    // small tolerance.
    expectQuadNear(model->quad(), start, "four turns", 1e-12);
}

TEST_F(CornerEditorModelTest, DetectionRunsOnAppearingOnlyWithoutAnOutline)
{
    m_found = DocumentQuad{{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
    auto fresh = editor();
    EXPECT_TRUE(fresh->shouldAutoDetectOnAppear());
    fresh->appear();
    // A second appearance must not start a second detection, even though the first result has not
    // been handled yet.
    fresh->appear();
    settle();
    EXPECT_EQ(m_detections, 1);
    EXPECT_FALSE(fresh->isDetecting());
    EXPECT_EQ(fresh->quad(), *m_found);

    auto given = editor(DocumentQuad::fullImage());
    // A page opened again brings its own outline, so detection must not overwrite it; its filter
    // and id are taken over too.
    auto page = std::make_unique<CornerEditorModel>(
        ScannedDocumentPage(m_id, picture(), DocumentQuad::fullImage(), DocumentFilterMode::grayscale, QImage()));
    for (CornerEditorModel* model : {given.get(), page.get()}) {
        EXPECT_FALSE(model->shouldAutoDetectOnAppear());
        model->appear();
    }
    settle();
    EXPECT_EQ(m_detections, 1);
    EXPECT_EQ(page->selectedFilter(), DocumentFilterMode::grayscale);
    EXPECT_EQ(page->pageID(), m_id);

    // Nothing found: the outline stays.
    m_found.reset();
    // Moves a corner away from the detected place, so that the last check can tell a kept outline
    // from one set back to the earlier detection.
    fresh->updateCorner(Corner::topLeft, at(0.3, 0.3));
    fresh->endDrag();
    const DocumentQuad before = fresh->quad();
    // An explicit request runs the detector although there is an outline, which raises the count
    // to 2.
    fresh->runAutoDetection();
    settle();
    EXPECT_EQ(m_detections, 2);
    EXPECT_EQ(fresh->quad(), before);
}

TEST_F(CornerEditorModelTest, DoneTwiceDeliversOnePageThenOneImage)
{
    auto model = editor(DocumentQuad{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}});
    model->selectFilter(DocumentFilterMode::grayscale);
    QStringList calls;
    std::optional<ScannedDocumentPage> delivered;
    QImage image;
    // Both callbacks write to locals by reference, so settle() has to run them before this test
    // returns.
    model->onConfirmPage = [&](const ScannedDocumentPage& page) {
        calls << QStringLiteral("page");
        delivered = page;
    };
    model->onConfirm = [&](const QImage& processed) {
        calls << QStringLiteral("image");
        image = processed;
    };
    model->applyCropAndFinish();
    EXPECT_TRUE(model->isApplyingCrop());
    // Ignored while the first crop is running; otherwise each callback would be recorded twice.
    model->applyCropAndFinish();
    model->rotateClockwise(); // the busy editor takes no turns
    settle();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("page"), QStringLiteral("image")}));
    EXPECT_FALSE(model->isApplyingCrop());
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->id, m_id);
    EXPECT_EQ(delivered->rawImage.size(), QSize(400, 300));
    EXPECT_EQ(delivered->quad, model->quad());
    EXPECT_EQ(delivered->filterMode, DocumentFilterMode::grayscale);
    // The outline spans half of each side: 400 / 2 by 300 / 2.
    EXPECT_EQ(delivered->processedImage.size(), QSize(200, 150));
    EXPECT_EQ(delivered->processedImage.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(image, delivered->processedImage);

    // The whole picture, straightened to itself.
    calls.clear();
    // The busy state has ended, so the same model can be changed and applied again.
    model->setFullBounds();
    model->applyCropAndFinish();
    settle();
    EXPECT_EQ(image.size(), QSize(400, 300));
}

TEST_F(CornerEditorModelTest, LatePreviewOfAnOlderChoiceOrTurnIsDropped)
{
    auto model = editor(DocumentQuad::fullImage());
    // The first choice's preview takes longest, so without a check it would land last.
    model->setFilter([](DocumentFilterMode mode, const QImage& image) {
        // The output takes the input's size, so the size of a preview tells whether it was made
        // before or after a turn, and its colour tells which filter made it.
        QImage out(image.size(), QImage::Format_RGB32);
        if (mode == DocumentFilterMode::enhanced) {
            QThread::msleep(300);
            out.fill(Qt::red);
        } else {
            out.fill(Qt::green);
        }
        return out;
    });
    model->selectFilter(DocumentFilterMode::enhanced);
    model->selectFilter(DocumentFilterMode::grayscale);
    EXPECT_TRUE(model->isPreviewPending());
    settle();
    EXPECT_FALSE(model->isPreviewPending());
    EXPECT_EQ(model->displayImage().pixel(10, 10), QColor(Qt::green).rgb());

    // A turn while a preview computes: the preview of the unturned picture never shows.
    model->selectFilter(DocumentFilterMode::enhanced);
    model->rotateClockwise();
    // Checked before settle(): the turned picture shows at once instead of waiting for its
    // preview. Red at the new size afterwards proves that the preview was computed anew.
    EXPECT_EQ(model->displayImage().size(), QSize(300, 400));
    settle();
    EXPECT_EQ(model->displayImage().size(), QSize(300, 400));
    EXPECT_EQ(model->displayImage().pixel(10, 10), QColor(Qt::red).rgb());
    // Back to the original filter: the picture itself, at once.
    model->selectFilter(DocumentFilterMode::original);
    EXPECT_EQ(model->displayImage(), model->rawImage());
}

TEST_F(CornerEditorModelTest, TinyPictureAndEmptyCanvas)
{
    // A square picture on a wide canvas is limited by the height: 600 by 600, with (800 - 600) / 2
    // = 100 left on each side. An empty canvas gives an empty rectangle, and an empty picture gets
    // the whole canvas.
    EXPECT_EQ(CornerEditorModel::imageRect({1, 1}, {800, 600}), QRectF(100, 0, 600, 600));
    EXPECT_EQ(CornerEditorModel::imageRect({400, 300}, {0, 0}), QRectF());
    EXPECT_EQ(CornerEditorModel::imageRect({0, 0}, {800, 600}), QRectF(0, 0, 800, 600));

    CornerEditorModel model(picture({1, 1}), std::nullopt, DocumentFilterMode::enhanced, m_id);
    // No canvas yet: every drag lands on (0, 0).
    model.updateCorner(Corner::topLeft, {300, 300});
    EXPECT_EQ(model.quad().topLeft, QPointF(0, 0));
    model.endDrag();
    QImage result;
    model.onConfirm = [&](const QImage& image) { result = image; };
    model.applyCropAndFinish();
    settle();
    // The outline's longer edges measure about 0.94 pixel here, and the crop must still come out
    // one pixel wide and high.
    EXPECT_EQ(result.size(), QSize(1, 1));
}

} // namespace
