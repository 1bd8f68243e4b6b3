#include "Features/Enhancement/ImageResizeView.h"

#include "Features/Enhancement/ImageResizeViewFixture.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

class ImageResizeViewTest : public ImageResizeViewFixture {
protected:
    void drag(const QPointF& from, const QPointF& to) { ImageResizeViewFixture::drag(m_view->canvas(), from, to); }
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

// The canvas turns the upright proxy as it draws: the photo's marked top-left corner goes
// round the corners clockwise, and the picture fills the place the turned photo takes.
TEST_F(ImageResizeViewTest, TurnsDrawTheMarkedCornerClockwise)
{
    auto* turn = m_view->findChild<QPushButton*>(QStringLiteral("image-resize-rotate"));
    ASSERT_TRUE(turn);
    for (int turns = 0; turns < 4; ++turns) {
        if (turns > 0)
            turn->click();
        QCoreApplication::processEvents();
        const CropPreviewLayout layout = m_view->canvas()->currentLayout();
        const QImage drawn = m_view->canvas()->grab().toImage();
        const QRectF r = layout.imageRect;
        const double inset = std::min(r.width(), r.height()) * 0.1;
        // Corners clockwise from the top left; the marker is where the turns took it.
        const QPointF corners[] = {r.topLeft() + QPointF(inset, inset), r.topRight() + QPointF(-inset, inset),
                                   r.bottomRight() - QPointF(inset, inset), r.bottomLeft() + QPointF(inset, -inset)};
        for (int corner = 0; corner < 4; ++corner) {
            // Dimmed or not, the marker is redder than blue and the fill bluer than red.
            const QRgb c = drawn.pixel(corners[corner].toPoint());
            EXPECT_EQ(qRed(c) > qBlue(c), corner == turns) << turns << " turns, corner " << corner;
        }
        if (turns == 1)
            saveScreenshot(m_view.get(), QStringLiteral("image-resize-turned"));
    }
}

// A turn to portrait makes the preview taller. The page is laid out at once, so the paint that
// follows is the only one: the cards below stand where they will stay, at the page's width.
TEST_F(ImageResizeViewTest, ATurnLaysThePageOutBeforeItPaints)
{
    auto* presets = m_view->findChild<QWidget*>(QStringLiteral("image-resize-presets"));
    ASSERT_TRUE(presets);
    const QRect before = presets->geometry();
    m_view->findChild<QPushButton*>(QStringLiteral("image-resize-rotate"))->click();
    const QRect atOnce = presets->geometry();
    EXPECT_EQ(m_view->canvas()->height(), 420);
    EXPECT_EQ(atOnce.top() - before.top(), 140);
    QCoreApplication::processEvents();
    EXPECT_EQ(presets->geometry(), atOnce);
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

TEST_F(ImageResizeViewTest, APhotoDroppedOnThePickerCardLoads)
{
    const QString path = m_dir.filePath(QStringLiteral("dropped.png"));
    ASSERT_TRUE(ImageTestFiles::markedImage(300, 500).save(path));
    auto* card = m_view->findChild<PhotoPickerCard*>();
    ASSERT_NE(card, nullptr);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path), QUrl(QStringLiteral("https://example.org/x.png"))});
    const QPoint centre = card->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &drop);
    ASSERT_TRUE(RealWait::until([&] { return !model()->state().isLoading; }));
    EXPECT_EQ(model()->state().sourceSize, QSize(300, 500));
    EXPECT_FALSE(model()->state().error.has_value());

    // A drag of nothing local is not taken.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/x.png"))});
    QDragEnterEvent refused(centre, Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QCoreApplication::sendEvent(card, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

} // namespace
