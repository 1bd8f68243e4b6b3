/*
 * Drives the corner editor with simulated mouse and key events in a shown window and checks what
 * its model then holds. Each present() builds a new model and view over the fixture's one window,
 * and the model's callbacks append a word to a shared list that the tests read. Some work runs in
 * the global thread pool, so a test drains the pool and then processes events before it relies on
 * the outcome.
 */
#include "Features/Documents/Scanner/PerspectiveCropView.h"

#include "Features/Documents/Scanner/CornerEditorCanvas.h"
#include "Support/DocumentPhotoGenerator.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class PerspectiveCropViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switch is static and outlives the fixture, so TearDown turns it on again for later
        // tests in this process.
        CornerEditorCanvas::setAnimationsEnabled(false);
        m_window.resize(900, 760);
        m_window.show();
    }
    void TearDown() override { CornerEditorCanvas::setAnimationsEnabled(true); }
    PerspectiveCropView* present(bool withRetake)
    {
        const auto photo = DocumentPhotoGenerator::documentPhoto(7, 3, QSize(1200, 900));
        auto* model = new CornerEditorModel(photo.image, DocumentQuad::defaultInset(0.1), DocumentFilterMode::enhanced,
                                            QUuid::createUuid());
        model->onCancel = [this] { m_calls << QStringLiteral("cancel"); };
        // With this callback left unset, the editor must offer no retake button.
        if (withRetake)
            model->onRetake = [this] { m_calls << QStringLiteral("retake"); };
        auto* view = PerspectiveCropView::present(&m_window, model);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window, RealWait::ceilingMs));
        QCoreApplication::processEvents();
        return view;
    }

    QWidget m_window;
    QStringList m_calls;
};

TEST_F(PerspectiveCropViewTest, MouseDragMovesAHandleAndShowsTheLoupe)
{
    PerspectiveCropView* view = present(false);
    EXPECT_EQ(view->geometry(), m_window.rect());
    // waitForDone runs no event loop, so whatever the tasks queued for this thread arrives only
    // with processEvents.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    CornerEditorCanvas* canvas = view->canvas();
    CornerEditorModel* model = view->model();
    const QPoint handle = model->canvasPoint(CornerEditorModel::CornerPosition::topLeft).toPoint();
    const QPoint target = handle + QPoint(60, 45);
    // The press lands 5 points off the handle in x and y, yet after the release the corner must be
    // at the pointer itself, handle + (60, 45), and not at handle + (55, 40): the grab offset is
    // not kept.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, handle + QPoint(5, 5));
    QTest::mouseMove(canvas, handle + QPoint(30, 20));
    QTest::mouseMove(canvas, target);
    EXPECT_EQ(model->activeCorner(), CornerEditorModel::CornerPosition::topLeft);
    ASSERT_TRUE(model->loupe());
    saveScreenshot(view, QStringLiteral("corner-editor-loupe"));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, target);
    EXPECT_FALSE(model->activeCorner());
    const QPointF moved = model->canvasPoint(CornerEditorModel::CornerPosition::topLeft);
    EXPECT_NEAR(moved.x(), target.x(), 0.5);
    EXPECT_NEAR(moved.y(), target.y(), 0.5);
    // A press away from every handle moves nothing.
    const DocumentQuad before = model->quad();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center());
    EXPECT_EQ(model->quad(), before);
}

TEST_F(PerspectiveCropViewTest, RetakeOnlyWhenOfferedAndEscapeCancels)
{
    PerspectiveCropView* plain = present(false);
    EXPECT_FALSE(plain->findChild<QToolButton*>(QStringLiteral("corner-editor-retake")));
    QTest::keyClick(&m_window, Qt::Key_Escape);
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("cancel")});
    delete plain;

    PerspectiveCropView* camera = present(true);
    auto* retake = camera->findChild<QToolButton*>(QStringLiteral("corner-editor-retake"));
    ASSERT_TRUE(retake);
    retake->click();
    // Only the last entry counts, since the list still holds the cancel from the first editor.
    EXPECT_EQ(m_calls.last(), QStringLiteral("retake"));
    // The busy layer covers the editor while the page is made.
    camera->model()->applyCropAndFinish();
    // No events are processed after the call, so the layer has to be showing by the time
    // applyCropAndFinish returns.
    EXPECT_TRUE(camera->findChild<QWidget*>(QStringLiteral("corner-editor-busy"))->isVisible());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(camera->findChild<QWidget*>(QStringLiteral("corner-editor-busy"))->isVisible());
}

} // namespace
