/*
 * Drives the annotation screen with synthesized mouse events, button clicks and direct model
 * calls, then checks the model's state, the canvas's zoom and offset, and which widgets show. The
 * fixture saves a drawn picture to a temporary folder; open() builds the view on a model that
 * exports, records and works inside that folder, and waits for the picture to load. The helpers
 * read the view that open() made, so a test must call it before them; the router test builds its
 * own screen instead. Layers, selection and mode live in the model, which both the embedded and
 * the full-screen canvas show, while zoom belongs to each canvas.
 */
#include "Features/Enhancement/Annotation/ImageAnnotationView.h"

#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Features/Enhancement/Annotation/AnnotationCanvas.h"
#include "Features/Enhancement/Annotation/AnnotationCanvasSection.h"
#include "Features/Enhancement/Annotation/AnnotationFullScreenEditor.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace ImageTestFiles;

namespace {

// A photo of a grey room: a gradient with a few shapes, so lenses and mosaics show something.
QImage annotationScene(int width, int height)
{
    // Shapes are placed by fractions so they scale with the picture. At 1600 × 1000 the light
    // rectangle covers x 880 to 1360 and y 150 to 500, and the dark disc is centred on (400, 650)
    // with radius 192.
    QImage image = noisyImage(width, height, 3);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(250, 240, 210));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(width * 0.55, height * 0.15, width * 0.3, height * 0.35), 20, 20);
    painter.setBrush(QColor(40, 60, 90));
    painter.drawEllipse(QPointF(width * 0.25, height * 0.65), width * 0.12, width * 0.12);
    // The shapes were drawn with no pen, and text drawn without a pen would not appear.
    painter.setPen(QColor(20, 20, 20));
    QFont font;
    font.setPixelSize(height / 10);
    painter.setFont(font);
    painter.drawText(QRectF(width * 0.55, height * 0.2, width * 0.3, height * 0.25), Qt::AlignCenter,
                     QStringLiteral("1234 5678"));
    return image;
}

// Gives each test its own folder, history database and picture, so outputs and records of one test
// cannot reach another.
class ImageAnnotationViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language comes first because the tests compare the picker's text with Chinese
        // strings.
        TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        m_picture = m_dir.filePath(QStringLiteral("room.png"));
        // A fatal failure here makes the test body be skipped, so no test goes on without its
        // picture.
        ASSERT_TRUE(annotationScene(1600, 1000).save(m_picture));
    }
    void TearDown() override
    {
        // The view goes first, then the pool gets a bounded time to finish its jobs. The history
        // and the folder are destroyed only after TearDown, so work still running would lose them
        // under its feet.
        m_view.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return when the load does
    // not finish in time.
    void open(const QString& input)
    {
        ImageAnnotationModel::Environment environment;
        // The path is computed now and kept in the closure, so each call builds a service on the
        // same "out" folder without going back to the fixture.
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        // Only a raw pointer is captured: m_history must outlive the model's use of it, which is
        // why TearDown drops the view before the history goes.
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = m_dir.filePath(QStringLiteral("work"));
        // The temporary directory creates only its top folder, so "work" has to be made here.
        QDir().mkpath(environment.workingRoot);
        m_view = std::make_unique<ImageAnnotationView>(
            new ImageAnnotationModel(std::make_shared<FakePhotoPicker>(), environment, input));
        m_view->resize(900, 1500);
        m_view->show();
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().isLoading; }));
        // Delivers what the finished load left in the event queue, so that the canvas is up to
        // date before a test asks for points on it.
        QCoreApplication::processEvents();
    }
    ImageAnnotationModel* model() const { return m_view->model(); }
    AnnotationCanvas* canvas() const { return m_view->canvasSection()->canvas(); }
    QWidget* viewport() const { return canvas()->viewport(); }
    // Where a normalised picture point is on the canvas's viewport.
    QPoint at(const QPointF& normalised) const
    {
        // The fraction is scaled to the fitted picture, then mapped with the canvas's current zoom
        // and offset. With a fitted size of 800 × 500, {0.5, 0.5} is (400, 250) before the
        // mapping. Ask again after a zoom or pan, as an earlier answer is then out of date.
        // Rounding to whole pixels is one reason the checks allow a tolerance.
        const AnnotationCanvasModel* c = canvas()->canvasModel();
        return c
            ->toViewport(QPointF(normalised.x() * c->fittedSize().width(), normalised.y() * c->fittedSize().height()))
            .toPoint();
    }
    // Delivers one event straight to the viewport, handled before the call returns. "button" is
    // the one that caused the event and "buttons" those held after it, so a move passes NoButton
    // with the held button, and a release passes the button with none held.
    void send(QEvent::Type type, const QPoint& point, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, point, viewport()->mapToGlobal(point), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &event);
    }
    void mouseDrag(const QPoint& from, const QPoint& to, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, from, button, button);
        // The halfway stop makes the drag arrive as several moves, as from a real mouse: from
        // (100, 100) to (200, 300) it passes (150, 200).
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
        send(QEvent::MouseMove, to, Qt::NoButton, button);
        send(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    // Press and release share one point with no move between them, which sets a click apart from a
    // drag.
    void click(const QPoint& point)
    {
        send(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    // Searches the whole widget tree and gives null when no child has both this type and this
    // name.
    template <typename T>
    T* find(const QString& name) const
    {
        return m_view->findChild<T*>(name);
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the folder is
    // deleted only once the history that keeps its database there is gone.
    QTemporaryDir m_dir;
    QString m_picture;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<ImageAnnotationView> m_view;
};

} // namespace

// Does without open(), so m_view stays null and the screen comes with whatever environment the
// router gives it.
TEST_F(ImageAnnotationViewTest, OpensEmptyFromTheRouter)
{
    // The unique_ptr takes over the widget the router returns; the cast below then proves its
    // type.
    std::unique_ptr<QWidget> screen(ToolDestinationRouter::destination(QStringLiteral("image-annotation")));
    auto* view = qobject_cast<ImageAnnotationView*>(screen.get());
    ASSERT_NE(view, nullptr);
    screen->resize(900, 900);
    screen->show();
    QCoreApplication::processEvents();
    auto* picker = view->findChild<PhotoPickerCard*>(QStringLiteral("annotation-picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(), u"选择图片");
    // isVisibleTo() asks whether the child would show if the view did, so the answer does not
    // depend on the window really being on screen.
    EXPECT_FALSE(view->canvasSection()->isVisibleTo(view));
    EXPECT_FALSE(view->findChild<PrimaryToolActionButton*>(QStringLiteral("annotation-export"))->isVisibleTo(view));
    saveScreenshot(screen.get(), QStringLiteral("image-annotation-empty"));
}

TEST_F(ImageAnnotationViewTest, MouseDragsPickTheirGestureByButtonAndMode)
{
    open(m_picture);
    ASSERT_TRUE(canvas()->isVisibleTo(m_view.get()));
    EXPECT_EQ(find<PhotoPickerCard>(QStringLiteral("annotation-picker"))->text(), u"更换图片");
    auto* exportButton = find<PrimaryToolActionButton>(QStringLiteral("annotation-export"));
    EXPECT_FALSE(exportButton->isVisibleTo(m_view.get()));

    // A click on empty picture adds an arrow there and selects it; the export button appears.
    click(at({0.3, 0.3}));
    // Fatal, because the lines below index layer 0.
    ASSERT_EQ(model()->state().history.layers.size(), 1);
    EXPECT_EQ(model()->state().selectedLayerIndex, 0);
    EXPECT_TRUE(exportButton->isVisibleTo(m_view.get()));
    // Counted after the click, so the steps taken by adding the layer do not enter the comparison
    // below.
    const qsizetype steps = model()->state().history.undoStack.size();

    // A left drag on the layer moves it: one undo step.
    mouseDrag(at({0.3, 0.3}), at({0.5, 0.6}));
    // The translation is in fractions of the picture: 0.5 − 0.3 = 0.2 across and 0.6 − 0.3 = 0.3
    // down. The 0.01 covers the rounding to pixels.
    const AnnotationTransform moved = model()->state().history.layers[0].transform();
    EXPECT_NEAR(moved.translation.x(), 0.2, 0.01);
    EXPECT_NEAR(moved.translation.y(), 0.3, 0.01);
    EXPECT_EQ(model()->state().history.undoStack.size(), steps + 1);

    // The middle button pans, and changes no layer.
    canvas()->canvasModel()->zoomTo(3, at({0.5, 0.5}));
    // Read after zooming in, since the zoom itself may shift the offset.
    const QPointF offset = canvas()->canvasModel()->contentOffset();
    // Starts on the layer, which the drag above left at {0.5, 0.6}. A left drag from there would
    // move it, so only the button makes the difference.
    mouseDrag(at({0.5, 0.6}), at({0.5, 0.6}) + QPoint(-80, -60), Qt::MiddleButton);
    // The offset runs against the pointer: dragging by (−80, −60) raises it by (80, 60).
    EXPECT_NEAR(canvas()->canvasModel()->contentOffset().x(), offset.x() + 80, 1);
    EXPECT_NEAR(canvas()->canvasModel()->contentOffset().y(), offset.y() + 60, 1);
    EXPECT_EQ(model()->state().history.layers[0].transform(), moved);

    // In move mode the left button pans too.
    model()->setCanvasMode(AnnotationCanvasMode::Move);
    const QPointF before = canvas()->canvasModel()->contentOffset();
    mouseDrag(at({0.5, 0.5}), at({0.5, 0.5}) + QPoint(50, 40));
    EXPECT_NEAR(canvas()->canvasModel()->contentOffset().x(), before.x() - 50, 1);
    EXPECT_EQ(model()->state().history.layers[0].transform(), moved);
    // The press in move mode added no layer either, unlike the click at the start.
    EXPECT_EQ(model()->state().history.layers.size(), 1);

    // The fit button returns to zoom 1; layers, selection and mode stay.
    find<QPushButton>(QStringLiteral("annotation-fit"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas()->canvasModel()->zoom(), 1);
    EXPECT_EQ(model()->state().canvasMode, AnnotationCanvasMode::Move);
    EXPECT_EQ(model()->state().selectedLayerIndex, 0);
    EXPECT_FALSE(canvas()->accessibleDescription().isEmpty());
}

TEST_F(ImageAnnotationViewTest, EveryKindOnThePictureAndTheSelectionWithHandles)
{
    open(m_picture);
    // The order counts, since the layers are selected by index further down: 0 is the mosaic, 2
    // the rectangle. The mosaic lands on the light shape and the magnifier inside the dark disc,
    // where their effect can be seen in the screenshot.
    const struct {
        AnnotationTool tool;
        QPointF at;
        AnnotationColorChoice color;
    } layers[] = {
        {AnnotationTool::Mosaic, {0.7, 0.3}, AnnotationColorChoice::Red},
        {AnnotationTool::Arrow, {0.3, 0.15}, AnnotationColorChoice::Red},
        {AnnotationTool::Rectangle, {0.72, 0.62}, AnnotationColorChoice::Yellow},
        {AnnotationTool::Highlight, {0.4, 0.88}, AnnotationColorChoice::Yellow},
        {AnnotationTool::Text, {0.08, 0.32}, AnnotationColorChoice::White},
        {AnnotationTool::Number, {0.12, 0.12}, AnnotationColorChoice::Blue},
        {AnnotationTool::Number, {0.9, 0.9}, AnnotationColorChoice::Green},
        {AnnotationTool::Magnifier, {0.3, 0.62}, AnnotationColorChoice::Black},
    };
    for (const auto& layer : layers) {
        model()->chooseTool(layer.tool); // deselects, so the colour goes to the new layer only
        model()->chooseColor(layer.color);
        model()->addLayer(layer.at);
    }
    model()->canvasSelected(0);
    model()->rotateSelected();
    model()->canvasSelected(2);
    model()->rotateSelected();
    model()->rotateSelected();
    QCoreApplication::processEvents();
    // The tool follows the selection: the loop ended with the magnifier, and selecting layer 2
    // brought the rectangle back.
    EXPECT_EQ(model()->state().tool, AnnotationTool::Rectangle);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("annotation-selected-layer"))->isVisibleTo(m_view.get()));
    EXPECT_EQ(canvas()->canvasModel()->handles().size(), 2);
    saveScreenshot(m_view.get(), QStringLiteral("image-annotation-layers"));
}

TEST_F(ImageAnnotationViewTest, FullScreenEditorSharesTheLayersAndKeepsItsEdits)
{
    open(m_picture);
    model()->addLayer({0.5, 0.5});
    find<QPushButton>(QStringLiteral("annotation-fullscreen"))->click();
    QCoreApplication::processEvents();
    AnnotationFullScreenEditor* editor = m_view->fullScreenEditor();
    ASSERT_NE(editor, nullptr);
    editor->resize(1200, 900);
    QCoreApplication::processEvents();
    // The editor offers no way to open a second editor from within itself.
    EXPECT_EQ(editor->findChild<QPushButton*>(QStringLiteral("annotation-fullscreen")), nullptr);
    AnnotationCanvas* second = editor->canvasSection()->canvas();
    // Two canvas objects on one model: the layer and the selection made before opening are already
    // in the second.
    EXPECT_NE(second, canvas());
    EXPECT_EQ(second->canvasModel()->layers().size(), 1);
    EXPECT_EQ(second->canvasModel()->selected(), 0);
    // Its own zoom; shared layers.
    second->canvasModel()->zoomTo(2, {100, 100});
    EXPECT_EQ(canvas()->canvasModel()->zoom(), 1);
    // The tool is chosen in the editor while the layer is added through the model; the first
    // canvas then showing two layers proves that both follow the same state.
    editor->findChild<QPushButton*>(QStringLiteral("annotation-tool-序号"))->click();
    model()->addLayer({0.2, 0.2});
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas()->canvasModel()->layers().size(), 2);
    saveScreenshot(editor, QStringLiteral("image-annotation-full-screen"));
    editor->findChild<QPushButton*>(QStringLiteral("annotation-fullscreen-done"))->click();
    // The editor's end is waited for, not assumed at the click. After this, editor and second must
    // not be used.
    ASSERT_TRUE(RealWait::until([&] { return m_view->fullScreenEditor() == nullptr; }));
    EXPECT_FALSE(model()->state().isFullScreen);
    EXPECT_EQ(model()->state().history.layers.size(), 2);
}

TEST_F(ImageAnnotationViewTest, ExportShowsTheResultCard)
{
    open(m_picture);
    model()->chooseTool(AnnotationTool::Magnifier);
    model()->addLayer({0.7, 0.3});
    model()->chooseTool(AnnotationTool::Number);
    model()->addLayer({0.2, 0.2});
    find<PrimaryToolActionButton>(QStringLiteral("annotation-export"))->click();
    // Relies on the click having raised isExporting before it returned; were it raised later, this
    // wait could pass before the run began.
    ASSERT_TRUE(RealWait::until([&] { return !model()->state().isExporting; }));
    QCoreApplication::processEvents();
    auto* card = m_view->findChild<ProcessingResultCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->paths(), QStringList{model()->state().resultPath});
    // The export has the size of the photo, not that of the canvas in the 900-pixel-wide window.
    EXPECT_EQ(QImage(model()->state().resultPath).size(), QSize(1600, 1000));
    // Tall enough to show the card under the canvas and the tools.
    m_view->resize(900, 1900);
    QCoreApplication::processEvents();
    saveScreenshot(m_view.get(), QStringLiteral("image-annotation-result"));
    // Removing the last layers hides the card and the export button.
    model()->clearLayers();
    QCoreApplication::processEvents();
    // The result is dereferenced, so the section must stay in the widget tree and only be hidden.
    EXPECT_FALSE(m_view->findChild<QWidget*>(QStringLiteral("annotation-results"))->isVisibleTo(m_view.get()));
    EXPECT_FALSE(find<PrimaryToolActionButton>(QStringLiteral("annotation-export"))->isVisibleTo(m_view.get()));
}
