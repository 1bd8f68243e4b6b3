#include "Features/Enhancement/ImageResizeView.h"

#include "Core/Services/ImageTestFiles.h"
#include "Features/Enhancement/CropCanvas.h"
#include "Support/FakePhotoPicker.h"
#include "Support/Screenshot.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

class ImageResizeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CropModel::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.workingRoot = m_dir.filePath(QStringLiteral("work"));
        QDir().mkpath(environment.workingRoot);
        m_view = std::make_unique<ImageResizeView>(new CropModel(std::make_shared<FakePhotoPicker>(), environment));
        m_view->resize(520, 1400);
        m_view->show();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ImageTestFiles::markedImage(800, 600).save(&buffer, "JPEG", 90);
        model()->load(scriptedItem(bytes));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model()->state().isLoading; }, 10000));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        m_view.reset();
        QThreadPool::globalInstance()->waitForDone(10000);
    }
    CropModel* model() const { return m_view->model(); }

    // A left-button drag through the canvas, as the window system would send it.
    void drag(const QPointF& from, const QPointF& to)
    {
        CropCanvas* canvas = m_view->canvas();
        QMouseEvent press(QEvent::MouseButtonPress, from, canvas->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &press);
        const QPointF middle = (from + to) / 2;
        QMouseEvent step(QEvent::MouseMove, middle, canvas->mapToGlobal(middle), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &step);
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, canvas->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &release);
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ImageResizeView> m_view;
};

TEST_F(ImageResizeViewTest, PressesPickTheRightDrag)
{
    const CropPreviewLayout layout = m_view->canvas()->currentLayout();
    const CropBox start = model()->state().box;

    // A handle: the bottom-right corner moves in, the fields take the box's pixels.
    drag(layout.handles[3], layout.handles[3] - QPointF(layout.zoomedSize.width() * 0.4, 0));
    EXPECT_NEAR(model()->state().box.size.width(), 0.5, 1e-9);
    EXPECT_EQ(model()->state().box.origin, start.origin);
    EXPECT_EQ(model()->state().width, u"400");
    EXPECT_EQ(m_view->findChild<QLineEdit*>(QStringLiteral("image-resize-width"))->text(), u"400");

    // The frame: the box moves, its size stays.
    const CropPreviewLayout shrunk = m_view->canvas()->currentLayout();
    const CropBox before = model()->state().box;
    drag(shrunk.cropRect.center(), shrunk.cropRect.center() + QPointF(20, 0));
    EXPECT_GT(model()->state().box.origin.x(), before.origin.x());
    EXPECT_EQ(model()->state().box.size, before.size);
    EXPECT_EQ(model()->state().panOffset, QSizeF(0, 0));

    // Outside the box: a pan (vertical, where the fitted photo fills the area and 50 points of
    // slack remain after the release).
    const CropPreviewLayout moved = m_view->canvas()->currentLayout();
    const CropBox afterMove = model()->state().box;
    const QPointF outside(moved.imageRect.left() + 3, moved.imageRect.center().y());
    ASSERT_FALSE(moved.cropRect.contains(outside));
    drag(outside, outside + QPointF(0, 30));
    EXPECT_EQ(model()->state().box, afterMove);
    EXPECT_EQ(model()->state().panOffset, QSizeF(0, 30));
    EXPECT_EQ(model()->state().lastPanOffset, QSizeF(0, 30));
    saveScreenshot(m_view.get(), QStringLiteral("image-resize-free"));
}

TEST_F(ImageResizeViewTest, TypedTextsReachTheModelAndPresetsShow)
{
    m_view->findChild<QPushButton*>(QStringLiteral("image-resize-preset-sixteenByNine"))->click();
    QCoreApplication::processEvents();
    auto* width = m_view->findChild<QLineEdit*>(QStringLiteral("image-resize-width"));
    auto* height = m_view->findChild<QLineEdit*>(QStringLiteral("image-resize-height"));
    EXPECT_EQ(width->text(), u"1080");
    EXPECT_EQ(height->text(), u"608");
    EXPECT_TRUE(m_view->findChild<QPushButton*>(QStringLiteral("image-resize-preset-sixteenByNine"))->isChecked());
    EXPECT_TRUE(m_view->findChild<QPushButton*>(QStringLiteral("image-resize-chip-sixteenByNine"))->isChecked());
    model()->zoomIn();
    saveScreenshot(m_view.get(), QStringLiteral("image-resize-locked-preset-zoomed"));

    // Key by key, with the event loop between keys as when a person types: the first key
    // derives a height of 1, which makes the locked box square from then on.
    width->selectAll();
    for (const QChar key : QStringLiteral("1920")) {
        QTest::keyClick(width, key.toLatin1());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(model()->state().width, u"1920");
    EXPECT_EQ(height->text(), u"1920");
    EXPECT_FALSE(m_view->findChild<QPushButton*>(QStringLiteral("image-resize-preset-sixteenByNine"))->isChecked());
}

} // namespace
