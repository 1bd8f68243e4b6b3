/*
 * Drives the watermark and redaction screens as a user would, by clicking named widgets, then
 * checks both what is on show and the state of the model behind it. The fixture gives each test a
 * temporary folder, a history database and an environment that ties the model to them. Each test
 * loads in-memory pictures straight into the model, waits for background work, changes settings,
 * waits for the preview to catch up, then exports and looks for the result card. Waits come before
 * the checks that need them, because loading, preview and export finish later than the call that
 * starts them.
 */
#include "Features/Enhancement/Privacy/ImageWatermarkPrivacyView.h"
#include "Features/Enhancement/Privacy/PrivacyRedactionView.h"

#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/MarkupFont.h"
#include "Features/Enhancement/Privacy/RedactionCanvas.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/TestEnvironment.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A chat screenshot: bubbles of text over a pale ground.
QByteArray screenshotBytes()
{
    QImage shot(720, 960, QImage::Format_RGB32);
    shot.fill(QColor(236, 239, 243));
    MarkupFont::makeDrawable(shot);
    QPainter painter(&shot);
    painter.setRenderHint(QPainter::Antialiasing);
    const QStringList lines{QStringLiteral("Call me: 13812345678"), QStringLiteral("See you at six"),
                            QStringLiteral("Mail: li.na@example.com"), QStringLiteral("Total ¥ 128.50")};
    for (int i = 0; i < lines.size(); ++i) {
        // Odd lines shift 200 to the right: for i = 1 the bubble spans x 240 to 680 and y 240 to
        // 350. The last one ends at y 710, inside the 960-pixel picture.
        const QRectF bubble(40 + (i % 2) * 200, 60 + i * 180, 440, 110);
        painter.setPen(Qt::NoPen);
        painter.setBrush(i % 2 ? QColor(149, 236, 105) : QColor(255, 255, 255));
        painter.drawRoundedRect(bubble, 18, 18);
        painter.setPen(Qt::black);
        MarkupFont::drawLines(painter, lines[i], bubble.topLeft() + QPointF(24, 30), 32);
    }
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    shot.save(&buffer, "PNG");
    return bytes;
}

QByteArray photoBytes(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ImageTestFiles::markedImage(width, height).save(&buffer, "PNG");
    return bytes;
}

class PrivacyToolViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare whole English labels, so the language is set before a view is built.
        TestEnvironment::useLanguage(QStringLiteral("en"));
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("work")));
    }
    // Runs before the fixture's members are destroyed, so pool work still under way gets time to
    // finish while the folder and database exist.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs); }

    // Works for either model's Environment, as both have these three fields. Call it after SetUp:
    // the history callback keeps a raw pointer to the container, which must outlive the model's
    // use of it.
    template <typename Environment>
    Environment environment()
    {
        Environment e;
        e.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        e.history = [history = m_history.get()] { return &history->mainContext(); };
        e.workingRoot = m_dir.filePath(QStringLiteral("work"));
        return e;
    }

    // Declared before the history so that it is destroyed after it: the database is let go before
    // its folder is deleted.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
};

// Finds a descendant at any depth by object name and type. The expectation prints the name looked
// for, which the null pointer returned for a miss could not tell.
template <typename T>
T* named(QWidget* root, const QString& name)
{
    T* found = root->findChild<T*>(name);
    EXPECT_TRUE(found) << name.toStdString();
    return found;
}

} // namespace

TEST_F(PrivacyToolViewsTest, WatermarkScreenShowsItsControlsOnceAPhotoIsPicked)
{
    auto* model =
        new ImageWatermarkModel(std::make_shared<FakePhotoPicker>(), environment<ImageWatermarkModel::Environment>());
    ImageWatermarkPrivacyView view(model);
    view.resize(760, 1500);
    // isVisible is true only when all the parents are shown too, so without this the visibility
    // checks below would fail.
    view.show();
    EXPECT_FALSE(named<QWidget>(&view, QStringLiteral("image-watermark-controls"))->isVisible());
    model->load({scriptedItem(photoBytes(1200, 800)), scriptedItem(photoBytes(600, 900))});
    // The end of loading alone is not enough: the preview must also have arrived before the
    // controls and the count are checked.
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isLoading && !model->state().preview.isNull(); }));
    EXPECT_TRUE(named<QWidget>(&view, QStringLiteral("image-watermark-controls"))->isVisible());
    EXPECT_TRUE(named<QWidget>(&view, QStringLiteral("image-watermark-preview"))->isVisible());
    EXPECT_EQ(named<QLabel>(&view, QStringLiteral("image-watermark-preview-count"))->text(),
              QStringLiteral("2 photos, showing the first"));
    EXPECT_EQ(named<PrimaryToolActionButton>(&view, QStringLiteral("image-watermark-export"))->text(),
              QStringLiteral("Watermark 2 Photos"));

    // The density row is there for tiles only; a preset chip brings the tiles back.
    QTest::mouseClick(named<QPushButton>(&view, QStringLiteral("image-watermark-corner-bottomTrailing")),
                      Qt::LeftButton);
    EXPECT_FALSE(named<QWidget>(&view, QStringLiteral("image-watermark-density"))->isVisible());
    QTest::mouseClick(named<QPushButton>(&view, QStringLiteral("image-watermark-preset-1")), Qt::LeftButton);
    EXPECT_EQ(model->state().corner, ImageWatermarkCorner::tiled);
    EXPECT_TRUE(named<QWidget>(&view, QStringLiteral("image-watermark-density"))->isVisible());
    named<QSlider>(&view, QStringLiteral("image-watermark-opacity"))->setValue(10); // 0.5
    EXPECT_DOUBLE_EQ(model->state().opacity, 0.5);
    // The clicks and the slider each changed the settings, so the screenshot waits for a preview
    // that matches the latest ones.
    ASSERT_TRUE(RealWait::until([&] { return model->isPreviewCurrent(); }));
    EXPECT_FALSE(saveScreenshot(&view, QStringLiteral("image-watermark-privacy")).isEmpty());

    named<PrimaryToolActionButton>(&view, QStringLiteral("image-watermark-export"))->click();
    // Relies on the click having set isProcessing before it returns; otherwise the wait would end
    // at once, with no card yet.
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isProcessing; }));
    ASSERT_TRUE(view.resultCard());
    EXPECT_EQ(view.resultCard()->paths().size(), 2);
}

TEST_F(PrivacyToolViewsTest, RedactionScreenListsBoxesAndDragsThemOnTheCanvas)
{
    auto e = environment<PrivacyRedactionModel::Environment>();
    e.detectors = RedactionDetectors::standard();
    auto* model = new PrivacyRedactionModel(std::make_shared<FakePhotoPicker>(), e);
    PrivacyRedactionView view(model);
    view.resize(760, 1500);
    view.show();
    EXPECT_FALSE(named<QWidget>(&view, QStringLiteral("privacy-redaction-editing"))->isVisible());
    model->load(scriptedItem(screenshotBytes()));
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isLoading && !model->state().isDetecting; }));
    // Three of the four drawn lines hold a phone number, a mail address and an amount. It is a
    // lower bound, so extra finds are accepted, and it also guards the index 0 used below.
    ASSERT_GE(model->state().candidates.size(), 3);
    EXPECT_TRUE(named<QWidget>(&view, QStringLiteral("privacy-redaction-export-hint"))->isVisible());
    EXPECT_FALSE(named<QWidget>(&view, QStringLiteral("privacy-redaction-export"))->isVisible());

    // Clicks near the left edge, because a check box reacts only over its indicator and label, and
    // the default click at the centre of a wide row can miss both.
    QTest::mouseClick(named<QCheckBox>(&view, QStringLiteral("privacy-redaction-row-0")), Qt::LeftButton, {},
                      QPoint(8, 8));
    EXPECT_TRUE(model->state().candidates[0].isConfirmed);
    EXPECT_TRUE(named<QWidget>(&view, QStringLiteral("privacy-redaction-export"))->isVisible());
    QTest::mouseClick(named<QPushButton>(&view, QStringLiteral("privacy-redaction-select-all")), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(&view, QStringLiteral("privacy-redaction-style-1")), Qt::LeftButton);
    EXPECT_EQ(model->state().style, RedactionStyle::blur);

    // Drag the first box by its middle: it follows the pointer and keeps its id.
    RedactionCanvas* canvas = view.canvas();
    const QRectF area = canvas->imageRect();
    // A copy, since the drag changes the model's own candidate.
    const RedactionCandidate before = model->state().candidates[0];
    // Candidate rects are fractions of the picture. With the picture at (20, 10) and 400 by 600 on
    // the canvas, a centre of (0.5, 0.25) gives the point (220, 160).
    const QPointF middle =
        area.topLeft() + QPointF(before.rect.center().x() * area.width(), before.rect.center().y() * area.height());
    QTest::mousePress(canvas, Qt::LeftButton, {}, middle.toPoint());
    QTest::mouseMove(canvas, (middle + QPointF(4, 0)).toPoint()); // under the 10-point threshold
    EXPECT_EQ(model->state().candidates[0].rect, before.rect);
    // Passes the threshold, so the drag begins here; the next move shows that it goes on
    // following.
    QTest::mouseMove(canvas, (middle + QPointF(0, 40)).toPoint());
    QTest::mouseMove(canvas, (middle + QPointF(0, 60)).toPoint());
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, (middle + QPointF(0, 60)).toPoint());
    const RedactionCandidate after = model->state().candidates[0];
    EXPECT_EQ(after.id, before.id);
    // The box moves by the whole 60 points from the press, with the threshold not taken off. On a
    // picture 600 high that is 0.1; losing 10 points would give about 0.083, outside the
    // tolerance, which still allows for rounding to whole points.
    EXPECT_NEAR(after.rect.center().y(), before.rect.center().y() + 60 / area.height(), 0.01);

    // Waits for the covered picture as redrawn after the drag, so the screenshot shows the box in
    // its new place.
    ASSERT_TRUE(RealWait::until([&] { return model->isPreviewCurrent() && !model->state().covered.isNull(); }));
    EXPECT_FALSE(saveScreenshot(&view, QStringLiteral("privacy-redaction")).isEmpty());
    named<PrimaryToolActionButton>(&view, QStringLiteral("privacy-redaction-export"))->click();
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isExporting; }));
    ASSERT_TRUE(view.resultCard());
}
