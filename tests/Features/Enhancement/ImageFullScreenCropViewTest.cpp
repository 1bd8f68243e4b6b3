/*
 * Drives the full-screen crop editor with clicks, keys and drags over the photo that the fixture
 * has loaded. The editor works on a model of its own, opened from the screen's button. Each test
 * changes that working state, closes the editor by Escape or by Done, and then reads the screen's
 * model to see whether the old values stayed or the framed ones arrived.
 */
#include "Features/Enhancement/ImageFullScreenCropView.h"

#include "Features/Enhancement/ImageResizeViewFixture.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QLabel>
#include <QPushButton>

namespace {

class ImageFullScreenCropViewTest : public ImageResizeViewFixture {
protected:
    // Gives null when the click opened no editor, so callers assert on it first. Events run again
    // after the resize, so a layout read from the canvas belongs to 900 x 700.
    ImageFullScreenCropView* openEditor()
    {
        m_view->findChild<QPushButton*>(QStringLiteral("image-resize-full-screen"))->click();
        QCoreApplication::processEvents();
        ImageFullScreenCropView* editor = m_view->editor();
        if (editor)
            editor->resize(900, 700);
        QCoreApplication::processEvents();
        return editor;
    }
    // Waits for the view to let go of its editor. Afterwards neither the editor pointer nor a
    // reference into its model may be used.
    bool editorClosed() const
    {
        return RealWait::until([&] { return !m_view->editor(); });
    }
};

TEST_F(ImageFullScreenCropViewTest, EscapeCancelsAndLeavesTheScreenAsItWas)
{
    // The preset moves the screen away from the loaded 800 x 600, so a cancel that went back to
    // defaults would show.
    model()->applySocialPreset(SocialCropPreset::SixteenByNine);
    QCoreApplication::processEvents();
    const CropModel::EditorFields before = model()->editorFields();
    ImageFullScreenCropView* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isModal());
    EXPECT_TRUE(model()->state().isFullScreenCropPresented);
    editor->findChild<QPushButton*>(QStringLiteral("image-resize-editor-rotate"))->click();
    editor->findChild<QPushButton*>(QStringLiteral("image-resize-editor-fill"))->click();
    EXPECT_EQ(editor->model()->state().workingRotationTurns, 1);
    QCoreApplication::processEvents();
    saveScreenshot(editor, QStringLiteral("image-resize-editor-turned"));

    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(editorClosed());
    const CropModel::State& s = model()->state();
    EXPECT_FALSE(s.isFullScreenCropPresented);
    EXPECT_EQ(s.rotationTurns, before.rotationTurns);
    EXPECT_EQ(s.box, before.box);
    EXPECT_EQ(s.width, before.width);
    EXPECT_EQ(s.height, before.height);
    EXPECT_EQ(s.keepsAspectRatio, before.keepsAspectRatio);
    EXPECT_FALSE(s.isUpdatingDimensionsFromCrop);
}

TEST_F(ImageFullScreenCropViewTest, HandlesTakeTheirLargerSquareAndDoneWritesBack)
{
    ImageFullScreenCropView* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    CropCanvas* canvas = editor->canvas();
    const CropPreviewLayout layout = canvas->currentLayout();
    // A reference, so it follows each change the editor makes while it is open.
    const CropEditorModel::State& e = editor->model()->state();

    // 23 points out from the corner on both axes: inside the editor's 48-point handle square,
    // outside the screen's 44-point one.
    const QPointF corner = layout.handles[size_t(CropCornerHandle::BottomRight)];
    // Half of 48 is 24 and half of 44 is 22, so 23 lies between the two.
    const QPointF press = corner - QPointF(23, 23);
    ASSERT_FALSE(CropGeometry::handleAt(layout, press).has_value());
    // The box starts 0.9 wide from 0.05. Moving its right edge in by 0.4 leaves 0.5, which is 400
    // of 800 pixels, and the opposite corner stays.
    drag(canvas, press, press - QPointF(layout.zoomedSize.width() * 0.4, 0));
    EXPECT_NEAR(e.workingBox.size.width(), 0.5, 1e-9);
    EXPECT_EQ(e.workingBox.origin, QPointF(0.05, 0.05));
    EXPECT_EQ(e.workingWidth, u"400");
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("image-resize-editor-size"))->text(),
              editor->model()->sizeReadout());
    // The screen has not moved yet.
    EXPECT_EQ(model()->state().width, u"800");

    editor->findChild<QPushButton*>(QStringLiteral("image-resize-editor-chip-id-260x378"))->click();
    EXPECT_TRUE(editor->findChild<QPushButton*>(QStringLiteral("image-resize-editor-chip-id-260x378"))->isChecked());
    EXPECT_FALSE(editor->findChild<QPushButton*>(QStringLiteral("image-resize-editor-chip-free"))->isChecked());
    editor->model()->zoomIn();
    saveScreenshot(editor, QStringLiteral("image-resize-editor"));

    // A copy, because the state behind the reference goes with the editor.
    const CropBox framed = e.workingBox;
    editor->findChild<QPushButton*>(QStringLiteral("image-resize-editor-done"))->click();
    ASSERT_TRUE(editorClosed());
    QCoreApplication::processEvents();
    const CropModel::State& s = model()->state();
    EXPECT_EQ(s.width, u"260");
    EXPECT_EQ(s.height, u"378");
    EXPECT_TRUE(s.keepsAspectRatio);
    EXPECT_EQ(s.box, framed);
    EXPECT_EQ(s.zoomScale, 1.25);
    EXPECT_FALSE(s.isFullScreenCropPresented);
    EXPECT_FALSE(s.isUpdatingDimensionsFromCrop);
}

} // namespace
