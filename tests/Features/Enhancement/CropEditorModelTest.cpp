/*
 * Drives an editor model opened on a screen model that holds a freshly encoded JPEG, and reads the
 * results from the states of both. The editor takes its starting values from the screen when it is
 * constructed, changes working copies through chips, gestures and turns, and hands them back in
 * commitChanges; dropping it without that call leaves the screen as it was. Loading is
 * asynchronous, so a photo has to be loaded before an editor is opened. The tests hold references
 * to live state, which show later changes without being fetched again.
 */
#include "Features/Enhancement/CropEditorModel.h"

#include "Core/Services/ImageTestFiles.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

constexpr double cropEditorTolerance = 1e-9;

class CropEditorModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CropModel::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.workingRoot = m_dir.filePath(QStringLiteral("work"));
        QDir().mkpath(environment.workingRoot);
        m_screen = std::make_unique<CropModel>(std::make_shared<FakePhotoPicker>(), environment);
    }
    void TearDown() override
    {
        // The model goes first, then the pool is drained, because m_dir deletes its folder when
        // the fixture is destroyed and a worker still running could be using files in it.
        m_screen.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    }

    // Takes the route of a real pick: JPEG bytes in a scripted item, loaded in the background. A
    // failed assertion in here ends this helper but not the calling test.
    void loadPhoto(int width, int height)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ImageTestFiles::markedImage(width, height).save(&buffer, "JPEG", 80);
        m_screen->load(scriptedItem(bytes));
        ASSERT_TRUE(RealWait::until([&] { return !m_screen->state().isLoading; }));
        QCoreApplication::processEvents();
        ASSERT_EQ(m_screen->state().sourceSize, QSize(width, height));
    }
    // The editor gets a plain pointer to the screen, so it has to be destroyed before TearDown
    // resets m_screen; the tests' local unique_ptrs see to that.
    std::unique_ptr<CropEditorModel> openEditor() { return std::make_unique<CropEditorModel>(m_screen.get()); }

    static void expectBox(const CropBox& actual, const CropBox& expected)
    {
        EXPECT_NEAR(actual.origin.x(), expected.origin.x(), cropEditorTolerance);
        EXPECT_NEAR(actual.origin.y(), expected.origin.y(), cropEditorTolerance);
        EXPECT_NEAR(actual.size.width(), expected.size.width(), cropEditorTolerance);
        EXPECT_NEAR(actual.size.height(), expected.size.height(), cropEditorTolerance);
    }
    static const CropEditorModel::RatioChip& chip(const QString& title)
    {
        for (const CropEditorModel::RatioChip& c : CropEditorModel::ratioChips())
            if (c.title == title)
                return c;
        throw std::runtime_error("no such chip");
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CropModel> m_screen;
};

TEST_F(CropEditorModelTest, ChipsSetTextsLockAndBoxOnTheWorkingCopies)
{
    loadPhoto(4000, 3000);
    auto editor = openEditor();
    const CropEditorModel::State& e = editor->state();

    // The photo is 4:3 and the box may take 90 percent of it: a square 2700 pixels high is 2700 /
    // 4000 = 0.675 wide, which leaves (1 - 0.675) / 2 = 0.1625 on either side.
    editor->runChip(chip(QStringLiteral("1:1 方形")));
    EXPECT_EQ(e.workingWidth, u"800");
    EXPECT_EQ(e.workingHeight, u"800");
    EXPECT_TRUE(e.workingKeepsAspectRatio);
    expectBox(e.workingBox, {QPointF(0.1625, 0.05), QSizeF(0.675, 0.9)});
    for (const CropEditorModel::RatioChip& c : CropEditorModel::ratioChips())
        EXPECT_EQ(editor->isChipSelected(c), c.title == u"1:1 方形") << c.title.toStdString();

    editor->runChip(chip(QStringLiteral("3:4 小红书")));
    EXPECT_EQ(e.workingSocialPreset, SocialCropPreset::ThreeByFour);
    EXPECT_EQ(e.workingWidth, u"1080");
    EXPECT_EQ(e.workingHeight, u"1440");
    expectBox(e.workingBox, {QPointF(0.246875, 0.05), QSizeF(0.50625, 0.9)});
    // A turn re-fits the box to the texts' ratio inside the turned photo; the texts stay.
    editor->pinchChanged(2.5);
    // Turned, the photo has the same 3:4 ratio as the texts, so the box takes 0.9 both ways. The
    // pinch to 2.5 just before makes the reset of the zoom to 1 visible.
    editor->rotateClockwise();
    EXPECT_EQ(editor->turnedSize(), QSizeF(3000, 4000));
    EXPECT_EQ(editor->canvasTurns(), 1);
    expectBox(e.workingBox, {QPointF(0.05, 0.05), QSizeF(0.9, 0.9)});
    EXPECT_EQ(e.workingZoomScale, 1);
    EXPECT_EQ(e.workingPanOffset, QSizeF(0, 0));
    EXPECT_EQ(e.workingWidth, u"1080");

    // ID-photo sizes are size presets: the social preset stays.
    editor->runChip(chip(QStringLiteral("小二寸")));
    EXPECT_EQ(e.workingWidth, u"390");
    EXPECT_EQ(e.workingHeight, u"567");
    EXPECT_EQ(e.workingSocialPreset, SocialCropPreset::ThreeByFour);
    EXPECT_TRUE(editor->isChipSelected(chip(QStringLiteral("小二寸"))));

    // The free chip only turns the lock off; fill takes the whole photo and unlocks too.
    const CropBox before = e.workingBox;
    editor->runChip(chip(QStringLiteral("自由比例")));
    EXPECT_FALSE(e.workingKeepsAspectRatio);
    EXPECT_EQ(e.workingBox, before);
    EXPECT_EQ(e.workingWidth, u"390");
    // Locked again first, so that the unlocking done by the fill can be seen.
    editor->setKeepsAspectRatio(true);
    editor->fillWholeImage();
    EXPECT_EQ(e.workingBox, (CropBox{QPointF(0, 0), QSizeF(1, 1)}));
    EXPECT_FALSE(e.workingKeepsAspectRatio);

    // The photo's own ratio selects its chip; texts that are not whole numbers re-centre as 1000.
    loadPhoto(4032, 3024);
    // Both edits come before openEditor because the editor takes over the screen's texts when it
    // opens. With 1000 used for each, the ratio is 1:1.
    m_screen->editWidth(QStringLiteral("abc"));
    m_screen->editHeight(QString());
    auto second = openEditor();
    second->recentre();
    expectBox(second->state().workingBox, {QPointF(0.1625, 0.05), QSizeF(0.675, 0.9)});
    EXPECT_FALSE(second->isOriginalAspect());
    second->runChip(chip(QStringLiteral("原图比例")));
    EXPECT_EQ(second->state().workingWidth, u"4032");
    EXPECT_EQ(second->state().workingHeight, u"3024");
    EXPECT_TRUE(second->isChipSelected(chip(QStringLiteral("原图比例"))));
}

TEST_F(CropEditorModelTest, ZoomPanAndGesturesUseTheEditorsOwnLimits)
{
    loadPhoto(4000, 3000);
    auto editor = openEditor();
    const CropEditorModel::State& e = editor->state();
    const QSizeF canvas(800, 600);

    // At zoom 2 the photo is 1600 x 1200 on an 800 x 600 canvas: 60 points of slack, not 50.
    editor->doubleTap();
    EXPECT_EQ(e.workingZoomScale, 2);
    const QSizeF zoomed =
        CropGeometry::layout(canvas, editor->turnedSize(), e.workingZoomScale, e.workingPanOffset, e.workingBox)
            .zoomedSize;
    ASSERT_EQ(zoomed, QSizeF(1600, 1200));
    editor->panChanged(QSizeF(600, -500));
    editor->panEnded(zoomed, canvas);
    // The limit is half the overhang plus the slack: (1600 - 800) / 2 + 60 = 460 and (1200 - 600)
    // / 2 + 60 = 360, so 600 and -500 are both cut back.
    EXPECT_EQ(e.workingPanOffset, QSizeF(460, -360));
    editor->panChanged(QSizeF(-10, 0));
    EXPECT_EQ(e.workingPanOffset, QSizeF(450, -360)) << "the next pan starts from the clamped one";
    editor->panEnded(zoomed, canvas);

    struct ZoomRow {
        double from;
        bool in;
        double to;
        bool pansCleared;
    };
    // A step is 0.25, held between 1 and 4: 3.9 stops at 4 instead of 4.15. Zooming out also
    // clears the pan when it lands on 1 or 1.05, while 1.25 keeps it.
    for (const ZoomRow& row : {ZoomRow{1.25, false, 1, true}, ZoomRow{1.3, false, 1.05, true},
                               ZoomRow{1.5, false, 1.25, false}, ZoomRow{3.9, true, 4, false}}) {
        // The argument is the zoom itself, not a factor on the current one, so each row starts
        // from its own value whatever the row before left.
        editor->pinchChanged(row.from);
        // Moves the pan away from zero, so that clearing it can be told from leaving it.
        editor->panChanged(QSizeF(5, 5));
        editor->panEnded(QSizeF(4000, 4000), canvas);
        row.in ? editor->zoomIn() : editor->zoomOut();
        EXPECT_NEAR(e.workingZoomScale, row.to, cropEditorTolerance) << row.from;
        EXPECT_EQ(e.workingPanOffset == QSizeF(0, 0), row.pansCleared) << row.from;
    }
    EXPECT_FALSE(editor->canZoomIn());
    EXPECT_EQ(editor->zoomPercentText(), u"400%");

    // While the box moves, pinch and pan do nothing; the double tap still zooms.
    editor->resetZoomAndPan();
    // Marks the box as being moved until moveEnded. The step is far too large on purpose: a box
    // 0.9 wide can start no further right than 1 - 0.9 = 0.1.
    editor->moveChanged(QSizeF(10000, 0), QSizeF(800, 600));
    editor->pinchChanged(3);
    editor->panChanged(QSizeF(30, 30));
    EXPECT_EQ(e.workingZoomScale, 1);
    EXPECT_EQ(e.workingPanOffset, QSizeF(0, 0));
    editor->doubleTap();
    EXPECT_EQ(e.workingZoomScale, 2);
    editor->moveEnded();
    EXPECT_NEAR(e.workingBox.origin.x(), 0.1, cropEditorTolerance) << "stopped at the right edge";

    // A free corner drag writes the box's pixels into the texts; under the lock they stay.
    editor->fillWholeImage();
    // Dragging 400 of 800 points to the left keeps half the width and the full height: 0.5 x 4000
    // = 2000 and 3000 pixels.
    editor->handleDragChanged(CropCornerHandle::BottomRight, QSizeF(-400, 0), QSizeF(800, 600));
    editor->handleDragEnded();
    EXPECT_EQ(e.workingWidth, u"2000");
    EXPECT_EQ(e.workingHeight, u"3000");
    EXPECT_FALSE(e.isInteractingWithCropBox);
    editor->setKeepsAspectRatio(true);
    editor->handleDragChanged(CropCornerHandle::TopLeft, QSizeF(100, 100), QSizeF(800, 600));
    editor->handleDragEnded();
    EXPECT_EQ(e.workingWidth, u"2000");
}

TEST_F(CropEditorModelTest, CancelWritesNothingAndDoneWritesTheCopiesAsTheyAre)
{
    loadPhoto(4000, 3000);
    m_screen->applySocialPreset(SocialCropPreset::FourByFive);
    m_screen->panChanged(QSizeF(12, 8));
    m_screen->panEnded(QSizeF(4000, 4000), QSizeF(600, 280));
    QCoreApplication::processEvents();
    const CropModel::State before = m_screen->state();

    {
        // Work in the editor, then close it without "done".
        auto editor = openEditor();
        EXPECT_EQ(editor->state().workingLastPanOffset, QSizeF(12, 8));
        editor->rotateClockwise();
        editor->runChip(chip(QStringLiteral("一寸")));
        editor->fillWholeImage();
    }
    const CropModel::State& s = m_screen->state();
    EXPECT_EQ(s.rotationTurns, before.rotationTurns);
    EXPECT_EQ(s.box, before.box);
    EXPECT_EQ(s.zoomScale, before.zoomScale);
    EXPECT_EQ(s.panOffset, before.panOffset);
    EXPECT_EQ(s.width, before.width);
    EXPECT_EQ(s.height, before.height);
    EXPECT_EQ(s.keepsAspectRatio, before.keepsAspectRatio);
    EXPECT_EQ(s.socialPreset, before.socialPreset);
    EXPECT_FALSE(s.isUpdatingDimensionsFromCrop);

    // Done: texts that do not match the box's ratio stay as written (the screen's size rule
    // would otherwise re-fit the box to 800 x 800), with the turn, zoom and pan.
    auto editor = openEditor();
    editor->runChip(chip(QStringLiteral("1:1 方形")));
    // The order matters: a turn re-fits the box and resets zoom and pan, so it has to come before
    // the fill, the double tap and the pan that the commit is checked for.
    editor->rotateClockwise();
    editor->fillWholeImage();
    editor->doubleTap();
    editor->panChanged(QSizeF(30, -20));
    editor->panEnded(QSizeF(4000, 4000), QSizeF(800, 600));
    editor->commitChanges();
    EXPECT_TRUE(s.isUpdatingDimensionsFromCrop) << "guarded while the writes are seen";
    // The guard is lowered by queued work, so it stays up until the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.isUpdatingDimensionsFromCrop);
    EXPECT_EQ(s.width, u"800");
    EXPECT_EQ(s.height, u"800");
    EXPECT_FALSE(s.keepsAspectRatio);
    EXPECT_EQ(s.box, (CropBox{QPointF(0, 0), QSizeF(1, 1)}));
    EXPECT_EQ(s.rotationTurns, 1);
    EXPECT_EQ(m_screen->canvasTurns(), 1);
    EXPECT_EQ(s.zoomScale, 2);
    EXPECT_EQ(s.panOffset, QSizeF(30, -20));
    EXPECT_EQ(s.lastPanOffset, QSizeF(30, -20)) << "the next pan starts where the editor left it";
    EXPECT_EQ(s.socialPreset, SocialCropPreset::FourByFive);
    EXPECT_FALSE(s.isFullScreenCropPresented);

    // The screen's next pan continues from the committed one.
    m_screen->panChanged(QSizeF(5, 0));
    EXPECT_EQ(s.panOffset, QSizeF(35, -20));

    // A photo that arrives while the editor is open is not given the old photo's framing.
    auto stale = openEditor();
    stale->runChip(chip(QStringLiteral("二寸")));
    // Replaces the photo under the open editor, whose commit must then leave the new photo's size
    // texts alone. The screen had one turn before this load, so 0 turns below shows that neither
    // the load nor the commit kept it.
    loadPhoto(600, 900);
    stale->commitChanges();
    EXPECT_EQ(s.width, u"600");
    EXPECT_EQ(s.height, u"900");
    EXPECT_EQ(s.rotationTurns, 0);
}

} // namespace
