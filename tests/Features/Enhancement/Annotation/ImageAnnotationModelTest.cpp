/*
 * Drives the annotation model through its public calls and reads the outcome back from its state,
 * with picture copies, a history database and exported files kept inside a temporary folder. Edits
 * such as adding, turning or undoing are checked right after the call. Loading and exporting end
 * later, so those tests first wait until the loading or exporting flag drops. Layer positions are
 * fractions of the picture, which lets the tests of pure editing run with no picture loaded. The
 * fixture gives each test a new model and database, and takes back the global settings hook
 * afterwards.
 */
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"

#include "Core/Models/ProcessedItem.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoPicker.h"
#include "Support/HistoryRefusal.h"
#include "Support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "Support/EncodedImage.h"
#include "Support/RealWait.h"

#include <cmath>

using namespace ImageTestFiles;

namespace {

class ImageAnnotationModelTest : public ::testing::Test {
protected:
    // Settings and the window check are global to the process, so they are set here before the
    // model exists and cannot carry over from an earlier test.
    void SetUp() override
    {
        // Titles and the fallback text are compared with English words below, so the language must
        // not depend on the machine.
        TestEnvironment::useLanguage(QStringLiteral("en"));
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // Clears the stored count, so that a test can expect 0 when nothing was counted.
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        m_model = makeModel();
    }
    // The order matters: the model goes first so it can start no more work, then the pool is
    // drained while the database and the temporary folder still exist. Without the wait a late job
    // could touch members that are already destroyed.
    void TearDown() override
    {
        m_model.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
        ReviewRequestService::setActiveWindowCheck({});
    }
    // Builds a model over the fixture's folders and database. A non-empty path stands for a
    // picture handed in by another screen, which the model starts to load by itself. Assigning the
    // result to m_model destroys the previous model after the new one is built.
    std::unique_ptr<ImageAnnotationModel> makeModel(const QString& inputPath = {})
    {
        ImageAnnotationModel::Environment environment;
        // The folder path is captured by value, so the callback does not depend on the fixture.
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        // Captures a plain pointer without ownership: m_history must outlive every model made
        // here.
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = workingRoot();
        QDir().mkpath(workingRoot());
        return std::make_unique<ImageAnnotationModel>(std::make_shared<FakePhotoPicker>(), environment, inputPath);
    }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    // Hidden files are listed too, so a leftover with a leading dot would also upset the counts of
    // exported files.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden); }
    // Refers into the current model's state: the values change with each action, and a reference
    // kept from here dangles once m_model is replaced or reset. Tests that need an earlier value
    // copy it.
    const ImageAnnotationModel::State& s() const { return m_model->state(); }
    const QList<AnnotationLayer>& layers() const { return s().history.layers; }

    // Starts a pick and waits until the loading flag drops, whether the load succeeded or failed;
    // the caller checks which. A timed-out ASSERT leaves this helper but not the calling test.
    void loadAndWait(const QByteArray& bytes)
    {
        m_model->load(scriptedItem(bytes));
        ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
    }
    void loadPicture(int width = 400, int height = 300) { loadAndWait(pngBytes(noisyImage(width, height))); }
    // Ends when the exporting flag drops, on failure as well as success, so callers still have to
    // look at the error and the result path.
    void exportAndWait()
    {
        m_model->exportImage();
        ASSERT_TRUE(RealWait::until([&] { return !s().isExporting; }));
    }
    // Adds one layer of `tool` at `point`.
    void add(AnnotationTool tool, QPointF point = {0.5, 0.5})
    {
        // Choosing the tool also drops the selection and returns to adding, so a layer selected
        // before is not affected by the add.
        m_model->chooseTool(tool);
        m_model->addLayer(point);
    }

    // Members are destroyed in reverse order: the model before the database it points to, and the
    // folder that holds the database file last.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<ImageAnnotationModel> m_model;
};

} // namespace

// Each end of an arrow is clamped on its own. At x = 0 the ends would be -0.15 and 0.15 and are
// moved to 0.05 and 0.25, so the arrow shrinks from 0.3 to 0.2; its height is held between 0.1 and
// 0.9. A box keeps its size: at (1, 1) its corner would be (0.85, 0.9) and becomes (0.75, 0.8),
// which puts its right edge at 1.05.
TEST_F(ImageAnnotationModelTest, AddsClampedLayersOfTheCurrentTool)
{
    const struct {
        AnnotationTool tool;
        QPointF at;
        QRectF expected; // an arrow's or highlight's ends as a rectangle, a box's rectangle
    } cases[] = {
        {AnnotationTool::Arrow, {0, 0}, QRectF(QPointF(0.05, 0.1), QPointF(0.25, 0.1))},
        {AnnotationTool::Arrow, {1, 1}, QRectF(QPointF(0.75, 0.9), QPointF(0.95, 0.9))},
        {AnnotationTool::Arrow, {0.5, 0.5}, QRectF(QPointF(0.35, 0.5), QPointF(0.65, 0.5))},
        {AnnotationTool::Highlight, {0.5, 0.5}, QRectF(QPointF(0.35, 0.5), QPointF(0.65, 0.5))},
        // Only the top-left corner is clamped: near the far edges a box reaches past the picture.
        {AnnotationTool::Rectangle, {1, 1}, QRectF(0.75, 0.8, 0.3, 0.2)},
        {AnnotationTool::Rectangle, {0, 0}, QRectF(0.05, 0.05, 0.3, 0.2)},
        {AnnotationTool::Rectangle, {0.5, 0.5}, QRectF(0.35, 0.4, 0.3, 0.2)},
        {AnnotationTool::Mosaic, {0.5, 0.5}, QRectF(0.35, 0.4, 0.3, 0.2)},
    };
    // The layers pile up over the cases, so each round looks at the last one.
    for (const auto& c : cases) {
        SCOPED_TRACE(AnnotationTools::rawValue(c.tool).toStdString());
        add(c.tool, c.at);
        const AnnotationLayer& layer = layers().last();
        QRectF got;
        // The cast gives null for another kind, so one branch at most fills the rectangle. If none
        // does, it stays empty and the comparisons below fail.
        if (const auto* a = layer.as<AnnotationLayer::Arrow>())
            got = QRectF(a->start, a->end);
        else if (const auto* h = layer.as<AnnotationLayer::Highlight>())
            got = QRectF(h->points.first(), h->points.last());
        else if (const auto* r = layer.as<AnnotationLayer::Rectangle>())
            got = r->rect;
        else if (const auto* m = layer.as<AnnotationLayer::Mosaic>())
            got = m->rect;
        EXPECT_NEAR(got.left(), c.expected.left(), 1e-12);
        EXPECT_NEAR(got.top(), c.expected.top(), 1e-12);
        EXPECT_NEAR(got.right(), c.expected.right(), 1e-12);
        EXPECT_NEAR(got.bottom(), c.expected.bottom(), 1e-12);
        // The new layer is on top, selected, and the canvas is in edit mode.
        EXPECT_EQ(s().selectedLayerIndex, int(layers().size()) - 1);
        EXPECT_EQ(s().canvasMode, AnnotationCanvasMode::Edit);
    }
    // One undo step for each add: eight cases, eight layers, eight steps.
    EXPECT_EQ(s().history.undoStack.size(), layers().size());
}

// Follows the number given to new badges through a transform, a deletion and a clear, then the two
// roles of the text button.
TEST_F(ImageAnnotationModelTest, BadgesCountOnAndTextsFallBack)
{
    add(AnnotationTool::Number);
    add(AnnotationTool::Number);
    EXPECT_EQ(layers()[1].as<AnnotationLayer::Number>()->number, 2);
    m_model->rotateSelected(); // badge 2 is now transformed
    add(AnnotationTool::Number);
    // Takes badge 3 away again, leaving badge 1 and the turned badge 2.
    m_model->deleteSelectedLayer();
    m_model->chooseTool(AnnotationTool::Number);
    m_model->addLayer({0.2, 0.2});
    // The turned badge still counts: looking at plain badges alone would find just badge 1 and
    // give 2 here. The number 3 is free again after the deletion.
    EXPECT_EQ(layers().last().as<AnnotationLayer::Number>()->number, 3);
    m_model->clearLayers();
    add(AnnotationTool::Number);
    EXPECT_EQ(layers().last().as<AnnotationLayer::Number>()->number, 1);

    // An empty entry gives the fallback text; spaces are kept as typed.
    m_model->setText(QString());
    add(AnnotationTool::Text);
    EXPECT_EQ(layers().last().as<AnnotationLayer::Text>()->string, u"Note");
    m_model->setText(QStringLiteral("   "));
    add(AnnotationTool::Text);
    EXPECT_EQ(layers().last().as<AnnotationLayer::Text>()->string, u"   ");
    // With a text selected the button updates it in place; otherwise it adds in the middle.
    m_model->setText(QStringLiteral("Look here"));
    // The text added last is still selected, so this rewrites it and the number of layers stays
    // the same.
    m_model->submitText();
    EXPECT_EQ(layers().last().as<AnnotationLayer::Text>()->string, u"Look here");
    const qsizetype count = layers().size();
    // Choosing the tool drops the selection, and that is what turns the next press from an update
    // into an add.
    m_model->chooseTool(AnnotationTool::Text);
    m_model->submitText();
    EXPECT_EQ(layers().size(), count + 1);
    EXPECT_EQ(layers().last().as<AnnotationLayer::Text>()->point, QPointF(0.5, 0.5));
}

// Checks the step size of a turn and the press at which each scale limit is reached. The limits
// are compared exactly, since the last press must land on the bound and not beyond it.
TEST_F(ImageAnnotationModelTest, TransformButtonsStepWithinTheirLimits)
{
    add(AnnotationTool::Rectangle);
    m_model->rotateSelected();
    ASSERT_EQ(layers()[0].kind(), AnnotationLayer::Kind::Transformed);
    // One press turns by a twelfth of pi, or 15 degrees, so 24 presses make a full turn. The loop
    // below starts at 1 because this press has already been made.
    EXPECT_EQ(layers()[0].transform(), (AnnotationTransform{{0, 0}, 1, M_PI / 12}));
    EXPECT_EQ(layers()[0].baseLayer().kind(), AnnotationLayer::Kind::Rectangle);
    for (int i = 1; i < 24; ++i)
        m_model->rotateSelected();
    EXPECT_NEAR(layers()[0].transform().rotation, 2 * M_PI, 1e-9); // not wrapped to 0
    EXPECT_GT(layers()[0].transform().rotation, 6);

    // Thirteen presses stay above the lower limit of 0.15 and the fourteenth is stopped at it.
    for (int press = 1; press <= 13; ++press)
        m_model->shrinkSelected();
    EXPECT_GT(layers()[0].transform().scale, 0.15);
    m_model->shrinkSelected();
    EXPECT_DOUBLE_EQ(layers()[0].transform().scale, 0.15);
    // A press at the limit still records a step.
    const qsizetype steps = s().history.undoStack.size();
    m_model->shrinkSelected();
    EXPECT_EQ(s().history.undoStack.size(), steps + 1);

    // A second layer starts from scale 1 and no turn, whatever was done to the first. Eleven
    // presses stay below 5 and the twelfth is stopped there.
    add(AnnotationTool::Arrow);
    for (int press = 1; press <= 11; ++press)
        m_model->enlargeSelected();
    EXPECT_LT(layers()[1].transform().scale, 5);
    m_model->enlargeSelected();
    EXPECT_DOUBLE_EQ(layers()[1].transform().scale, 5);
    EXPECT_EQ(layers()[1].transform().rotation, 0);
}

// The selection keeps its index, so the layer that moves down into the gap becomes selected. When
// the topmost layer goes, the index drops by one: of three layers, deleting index 2 selects 1,
// while deleting index 1 selects 1 again. With no layer left, nothing is selected.
TEST_F(ImageAnnotationModelTest, DeletingSelectsTheNeighbour)
{
    const struct {
        int count;
        int selected;
        std::optional<int> after;
    } cases[] = {{1, 0, std::nullopt}, {3, 2, 1}, {3, 1, 1}, {3, 0, 0}};
    for (const auto& c : cases) {
        // Packs the case into one number for the failure message: 32 means three layers with index
        // 2 selected.
        SCOPED_TRACE(c.count * 10 + c.selected);
        m_model->clearLayers();
        for (int i = 0; i < c.count; ++i)
            add(AnnotationTool::Arrow);
        // Adding selects the newest layer, so the one to delete has to be picked first.
        m_model->canvasSelected(c.selected);
        m_model->deleteSelectedLayer();
        EXPECT_EQ(layers().size(), c.count - 1);
        EXPECT_EQ(s().selectedLayerIndex, c.after);
    }
}

// Both stacks hold whole lists of layers. An undo takes the last list from one stack and puts the
// list it replaces on the other, and the topmost layer of the restored list is selected.
TEST_F(ImageAnnotationModelTest, UndoAndRedoMoveWholeSnapshots)
{
    add(AnnotationTool::Arrow);
    add(AnnotationTool::Rectangle);
    m_model->undo();
    EXPECT_EQ(layers().size(), 1);
    EXPECT_EQ(s().selectedLayerIndex, 0);
    ASSERT_EQ(s().history.redoStack.size(), 1);
    // The redo entry is the list as it was before the undo, with both the arrow and the rectangle.
    EXPECT_EQ(s().history.redoStack[0].size(), 2);
    m_model->redoLast();
    EXPECT_EQ(layers().size(), 2);
    EXPECT_EQ(s().selectedLayerIndex, 1);
    m_model->undo();
    add(AnnotationTool::Mosaic); // a new edit after an undo empties the redo stack
    EXPECT_TRUE(s().history.redoStack.isEmpty());

    // Clearing is one step: undo brings every layer back and selects the topmost.
    m_model->clearLayers();
    EXPECT_TRUE(layers().isEmpty());
    EXPECT_EQ(s().selectedLayerIndex, std::nullopt);
    m_model->undo();
    EXPECT_EQ(layers().size(), 2);
    EXPECT_EQ(s().selectedLayerIndex, 1);
    // Undo all the way: empty, nothing selected; a further undo changes nothing.
    while (!s().history.undoStack.isEmpty())
        m_model->undo();
    EXPECT_TRUE(layers().isEmpty());
    // With the undo stack empty this must leave the layers and the selection as they are.
    m_model->undo();
    EXPECT_EQ(s().selectedLayerIndex, std::nullopt);
}

// While the pointer moves, changes reach the layer but not the undo stack; the end of the drag
// records the list from before it as a single step.
TEST_F(ImageAnnotationModelTest, ADragIsOneUndoStep)
{
    add(AnnotationTool::Arrow);
    // A copy of the layer, which shares its payload. The check after the undo uses this to show
    // that the very same payload comes back, not an equal one built anew.
    const AnnotationLayer before = layers()[0];
    const qsizetype steps = s().history.undoStack.size();
    for (int i = 1; i <= 20; ++i)
        m_model->canvasChanged(0, AnnotationLayer::transformed(before, {{0.01 * i, 0}, 1, 0}));
    EXPECT_EQ(s().history.undoStack.size(), steps);
    m_model->canvasEnded();
    EXPECT_EQ(s().history.undoStack.size(), steps + 1);
    // Every move carries the whole offset from the start of the drag, not an increment, so the
    // last one counts: 0.01 × 20 = 0.2.
    EXPECT_NEAR(layers()[0].transform().translation.x(), 0.2, 1e-12);
    m_model->undo();
    EXPECT_TRUE(layers()[0].sharesPayloadWith(before));
    // An end without a change, and a change outside the list, record nothing.
    m_model->canvasEnded();
    m_model->canvasChanged(7, before);
    EXPECT_EQ(layers().size(), 1);
    m_model->canvasEnded();
    EXPECT_EQ(s().history.undoStack.size(), steps + 1);
}

// A property button sets the preset for later layers and also edits the selected layer if its kind
// has that property. The size of the undo stack tells the two apart, since an edit adds a step and
// a mere preset does not.
TEST_F(ImageAnnotationModelTest, PropertyButtonsChangeOnlyLayersThatTakeThem)
{
    add(AnnotationTool::Text);
    const qsizetype steps = s().history.undoStack.size();
    // A text takes no stroke: only the preset changes.
    m_model->chooseStrokeScale(2.0);
    EXPECT_EQ(s().strokeScale, 2.0);
    EXPECT_EQ(s().history.undoStack.size(), steps);
    // A mosaic has no colour.
    add(AnnotationTool::Mosaic);
    const qsizetype mosaicSteps = s().history.undoStack.size();
    m_model->chooseColor(AnnotationColorChoice::Blue);
    EXPECT_EQ(s().colorChoice, AnnotationColorChoice::Blue);
    EXPECT_EQ(s().history.undoStack.size(), mosaicSteps);
    // The colour an arrow already has still records a step.
    add(AnnotationTool::Arrow);
    // The arrow was added with the blue preset, so the press below changes nothing visible and yet
    // counts as an edit.
    const qsizetype arrowSteps = s().history.undoStack.size();
    m_model->chooseColor(AnnotationColorChoice::Blue);
    EXPECT_EQ(s().history.undoStack.size(), arrowSteps + 1);
    // Kept placement: a turned lens gets its new zoom and keeps its turn.
    add(AnnotationTool::Magnifier);
    m_model->rotateSelected();
    m_model->chooseMagnifierZoom(3.0);
    m_model->chooseMagnifierRadius(0.22);
    // Taken after the last edit, because an edit may replace the list this reference points into.
    const AnnotationLayer& lens = layers().last();
    // The properties belong to the plain lens inside the transform, so they are read through the
    // base layer, while the turn is read from the outer one.
    EXPECT_DOUBLE_EQ(lens.baseLayer().as<AnnotationLayer::Magnifier>()->zoomScale, 3.0);
    EXPECT_DOUBLE_EQ(lens.baseLayer().as<AnnotationLayer::Magnifier>()->radius, 0.22);
    EXPECT_DOUBLE_EQ(lens.transform().rotation, M_PI / 12);
}

// Builds a lens, a text and an arrow with different presets, then changes the presets once more.
// When a layer is selected, its own values must replace the later ones.
TEST_F(ImageAnnotationModelTest, SelectingBringsTheToolPresetsIntoLine)
{
    m_model->chooseMagnifierRadius(0.18);
    m_model->chooseMagnifierZoom(3.0);
    add(AnnotationTool::Magnifier);
    m_model->setText(QStringLiteral("first"));
    add(AnnotationTool::Text);
    m_model->chooseStrokeScale(1.4);
    add(AnnotationTool::Arrow);
    m_model->shrinkSelected();
    // The arrow is selected, so this edits it as well as the preset: it was added with 1.4 and now
    // has 0.6.
    m_model->chooseStrokeScale(0.6);
    m_model->chooseColor(AnnotationColorChoice::Green);
    // The arrow has no lens radius or zoom, so these two calls move the presets away from the
    // lens's 0.18 and 3.0 without touching any layer.
    m_model->chooseMagnifierRadius(0.08);
    m_model->chooseMagnifierZoom(1.5);
    m_model->setText(QStringLiteral("typed"));

    m_model->canvasSelected(0);
    EXPECT_EQ(s().tool, AnnotationTool::Magnifier);
    EXPECT_EQ(s().magnifierRadius, 0.18);
    EXPECT_EQ(s().magnifierZoom, 3.0);
    EXPECT_EQ(s().canvasMode, AnnotationCanvasMode::Edit);
    m_model->canvasSelected(1);
    EXPECT_EQ(s().tool, AnnotationTool::Text);
    // The text layer kept its own words when "typed" was entered, because an arrow was selected
    // then and typing alone rewrites no layer.
    EXPECT_EQ(s().text, u"first");
    m_model->canvasSelected(2);
    EXPECT_EQ(s().tool, AnnotationTool::Arrow);
    EXPECT_EQ(s().strokeScale, 0.6);                          // the plain arrow's, under its transform
    EXPECT_EQ(s().colorChoice, AnnotationColorChoice::Green); // never follows

    // Deselecting keeps the mode; a tool chip deselects and returns to adding.
    m_model->canvasSelected(std::nullopt);
    EXPECT_EQ(s().canvasMode, AnnotationCanvasMode::Edit);
    m_model->canvasSelected(1);
    m_model->chooseTool(AnnotationTool::Mosaic);
    EXPECT_EQ(s().selectedLayerIndex, std::nullopt);
    EXPECT_EQ(s().canvasMode, AnnotationCanvasMode::Add);
    EXPECT_EQ(layers().size(), 3);

    // Only a change of the index brings the presets into line: an undo that leaves the same
    // index selected, with another layer now standing there, does not.
    m_model->canvasSelected(2);
    m_model->chooseTool(AnnotationTool::Rectangle);
    m_model->addLayer({0.5, 0.5}); // index 3
    m_model->canvasSelected(2);
    // Gives the undo below a step that leaves all four layers in place, so the topmost, index 3,
    // is selected before and after it.
    m_model->rotateSelected();
    m_model->canvasSelected(3);
    m_model->chooseTool(AnnotationTool::Number);
    // The tool choice above cleared the selection, so this is a change from none to 3 and brings
    // the rectangle tool back.
    m_model->canvasSelected(3);
    EXPECT_EQ(s().tool, AnnotationTool::Rectangle);
    m_model->undo(); // still 4 layers, index 3 selected again
    EXPECT_EQ(s().selectedLayerIndex, 3);
    EXPECT_EQ(s().tool, AnnotationTool::Rectangle);
}

// At a width of 900, a 4:3 picture would be 675 high and is held to 520, while in an area only 300
// high it gets 260. A flat 3000×300 picture would be 90 high and still gets 220. In full screen
// the height follows the area, 585 for 1000 and 145 for 500, but does not fall below 120 for 400.
TEST_F(ImageAnnotationModelTest, CanvasHeightsFollowThePictureWithinBounds)
{
    const struct {
        QSizeF available;
        QSizeF picture;
        bool fullScreen;
        double height;
    } cases[] = {
        {{900, 800}, {4000, 3000}, false, 520}, {{900, 800}, {1000, 200}, false, 236},
        {{900, 800}, {3000, 300}, false, 220},  {{900, 300}, {4000, 3000}, false, 260},
        {{900, 1000}, {4000, 3000}, true, 585}, {{900, 500}, {4000, 3000}, true, 145},
        {{900, 400}, {4000, 3000}, true, 120},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ImageAnnotationModel::canvasHeight(c.available, c.picture, c.fullScreen), c.height)
            << c.available.height();
    // The tool area does not grow in proportion: it takes 160 of 400 but just 260 of 1000.
    EXPECT_DOUBLE_EQ(ImageAnnotationModel::fullScreenToolAreaHeight(1000), 260);
    EXPECT_DOUBLE_EQ(ImageAnnotationModel::fullScreenToolAreaHeight(400), 160);
}

// Loads one picture, works on it, then loads another and checks that nothing of the first session
// remains, neither in the state nor on disk.
TEST_F(ImageAnnotationModelTest, LoadsAPrivateCopyAndStartsAfresh)
{
    EXPECT_EQ(m_model->pickerTitle(), u"Choose Photo");
    const QByteArray first = pngBytes(noisyImage(400, 300));
    loadAndWait(first);
    ASSERT_TRUE(m_model->hasPreview());
    EXPECT_EQ(s().preview.size(), QSize(400, 300));
    EXPECT_EQ(m_model->pickerTitle(), u"Change Photo");
    // The copy: the photo's bytes as they are, named ".png", in the screen's own folder.
    const QString copy = s().inputPath;
    EXPECT_TRUE(copy.startsWith(workingRoot() + u'/'));
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(u"annotation-input-"));
    EXPECT_TRUE(copy.endsWith(u".png"));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first);
    // Closed before the next load, because an open handle can stop a file from being deleted on
    // Windows.
    file.close();

    add(AnnotationTool::Arrow);
    m_model->undo();
    exportAndWait();
    add(AnnotationTool::Arrow);
    m_model->fitCanvas();
    // Read after the explicit fit, so the rise of exactly one seen later comes from the load.
    const int resets = s().canvasResetID;
    const quint64 picture = s().previewID;
    // A second photo (a JPEG, still copied as ".png") empties layers, stacks, selection and
    // result, returns to adding and fits the new picture; the first copy goes.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    markedImage(300, 500).save(&buffer, "JPEG");
    loadAndWait(jpeg);
    EXPECT_EQ(s().preview.size(), QSize(300, 500));
    EXPECT_TRUE(layers().isEmpty());
    EXPECT_TRUE(s().history.undoStack.isEmpty());
    EXPECT_TRUE(s().history.redoStack.isEmpty());
    EXPECT_EQ(s().selectedLayerIndex, std::nullopt);
    EXPECT_TRUE(s().resultPath.isEmpty());
    EXPECT_EQ(s().canvasMode, AnnotationCanvasMode::Add);
    EXPECT_EQ(s().canvasResetID, resets + 1);
    EXPECT_NE(s().previewID, picture);
    EXPECT_TRUE(s().inputPath.endsWith(u".png"));
    EXPECT_FALSE(QFile::exists(copy));

    // The working folder goes with the screen.
    const QString folder = m_model->workingFolderPath();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    m_model.reset();
    // Lets pool work started by the model end before the folder is looked for.
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Tries four kinds of bad bytes: no picture at all, nothing, a header that claims 60000×60000
// pixels, and a PNG cut short. All give the same error and leave the loaded picture, its path and
// its layer alone.
TEST_F(ImageAnnotationModelTest, AFailedLoadKeepsThePictureAndLayers)
{
    loadPicture();
    add(AnnotationTool::Mosaic);
    const QString input = s().inputPath;
    QByteArray huge;
    {
        QTemporaryDir dir;
        ASSERT_TRUE(writePngHeaderOnly(dir.filePath(QStringLiteral("h.png")), 60000, 60000));
        QFile f(dir.filePath(QStringLiteral("h.png")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The bytes are read into memory here, since the folder and its file go at the end of this
        // block.
        huge = f.readAll();
    }
    QByteArray cut = pngBytes(noisyImage(300, 200));
    // The start of the file survives, so its header can still be read while most of the pixel data
    // is gone.
    cut.truncate(cut.size() / 3);
    for (const QByteArray& bad : {QByteArray("no picture"), QByteArray(), huge, cut}) {
        loadAndWait(bad);
        EXPECT_EQ(s().error, ProcessingError::mediaNotAvailable());
        EXPECT_EQ(s().inputPath, input);
        EXPECT_EQ(layers().size(), 1);
        EXPECT_EQ(s().preview.size(), QSize(400, 300));
        // Clears the error, so the next round cannot pass on the one left from this round.
        m_model->dismissError();
    }
    // Nothing of the refused picks is left in the working folder.
    EXPECT_EQ(QDir(m_model->workingFolderPath()).entryList(QDir::Files).size(), 1);
}

// Each pick waits at its own gate, which lets the test choose the order of arrival. Whatever that
// order, the pick made last must win, and the other must leave no error and no file.
TEST_F(ImageAnnotationModelTest, TheNewestOfTwoQuickPicksWins)
{
    for (const bool firstArrivesFirst : {true, false}) {
        SCOPED_TRACE(firstArrivesFirst);
        auto gateA = std::make_shared<PhotoPickerGate>();
        auto gateB = std::make_shared<PhotoPickerGate>();
        m_model->load(scriptedItem(pngBytes(noisyImage(120, 90)), gateA));
        m_model->load(scriptedItem(pngBytes(noisyImage(90, 120)), gateB));
        EXPECT_TRUE(s().isLoading);
        if (firstArrivesFirst) {
            gateA->open();
            // A finishes while B still waits at its gate; its late arrival changes nothing.
            ASSERT_TRUE(RealWait::until([] { return QThreadPool::globalInstance()->activeThreadCount() <= 1; }));
            // Results come back to this thread through its event queue, so a finished job shows no
            // effect until the events are processed.
            QCoreApplication::processEvents();
            EXPECT_TRUE(s().isLoading);
            EXPECT_FALSE(m_model->hasPreview() && s().preview.size() == QSize(120, 90));
            gateB->open();
        } else {
            gateB->open();
            ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
            gateA->open();
        }
        ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
        // In the second round the loading flag is already down while the older pick may still be
        // running. Waiting for the pool and then processing events gives its late result every
        // chance to do harm before the checks.
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
        QCoreApplication::processEvents();
        EXPECT_EQ(s().preview.size(), QSize(90, 120));
        EXPECT_FALSE(s().error);
        // Only the winner's copy remains.
        EXPECT_EQ(QDir(m_model->workingFolderPath()).entryList(QDir::Files),
                  QStringList{QFileInfo(s().inputPath).fileName()});
    }
}

// An export works on the layers as they were at the press. Here the arrow is recoloured, a box is
// added and another photo is picked while it runs, and the file must show none of that.
TEST_F(ImageAnnotationModelTest, ExportsOnceWhatWasThereWhenItStarted)
{
    loadPicture(400, 300);
    EXPECT_EQ(m_model->exportTitle(), u"Export Image");
    add(AnnotationTool::Arrow);
    // Two presses start one export; edits made meanwhile do not reach it.
    m_model->exportImage();
    EXPECT_EQ(m_model->exportTitle(), u"Exporting…");
    m_model->exportImage();
    m_model->chooseColor(AnnotationColorChoice::Blue);
    m_model->chooseTool(AnnotationTool::Rectangle);
    m_model->addLayer({0.5, 0.5});
    m_model->load(scriptedItem(pngBytes(noisyImage(50, 50)))); // refused while exporting
    ASSERT_TRUE(RealWait::until([&] { return !s().isExporting; }));
    ASSERT_EQ(outputs().size(), 1);
    EXPECT_EQ(s().preview.size(), QSize(400, 300));
    EXPECT_FALSE(s().resultPath.isEmpty()); // shown when it ends, whatever changed meanwhile
    const QImage out(QDir(outputFolder()).filePath(outputs().first()));
    ASSERT_EQ(out.size(), QSize(400, 300));
    // The red arrow across the middle, no blue box.
    EXPECT_GT(qRed(out.pixel(200, 150)), 200);
    EXPECT_LT(qBlue(out.pixel(200, 150)), 120);
    const auto records = ProcessingHistoryStore(m_history->mainContext()).items();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first()->toolID(), ImageAnnotationModel::toolID);

    // A result shows until the layers change; run again gives a new file.
    exportAndWait();
    EXPECT_EQ(outputs().size(), 2);
    EXPECT_EQ(s().resultPath, QDir(outputFolder()).filePath(s().resultPath.section(u'/', -1)));
    EXPECT_EQ(s().resultInputPath, s().inputPath);
    // The box added during the first export is still selected, and exporting does not change that.
    m_model->chooseStrokeScale(2.0); // the selected box takes it: an edit
    EXPECT_TRUE(s().resultPath.isEmpty());
}

// A failure to record the export must not hide the file that was written: no error is shown, and
// the run is not counted either.
TEST_F(ImageAnnotationModelTest, ARefusingHistoryStillShowsTheResult)
{
    loadPicture();
    add(AnnotationTool::Number);
    // Done after the fixture has opened the database and before the export, which is where the
    // insert is attempted.
    ASSERT_TRUE(refuseHistoryInserts(m_dir.filePath(QStringLiteral("history.sqlite"))));
    exportAndWait();
    EXPECT_FALSE(s().error);
    EXPECT_FALSE(s().resultPath.isEmpty());
    EXPECT_EQ(SettingsStore::shared().integer(ReviewRequestService::processCountKey), 0);
}

// The export reads the working copy from disk again instead of using the preview in memory, so a
// copy deleted in between surfaces as an unreadable file with its path. The layers stay and no
// output is left.
TEST_F(ImageAnnotationModelTest, AnExportOfAVanishedInputReportsIt)
{
    loadPicture();
    add(AnnotationTool::Number);
    ASSERT_TRUE(QFile::remove(s().inputPath));
    exportAndWait();
    EXPECT_EQ(s().error, ProcessingError::unreadableFile(s().inputPath));
    EXPECT_EQ(layers().size(), 1);
    EXPECT_TRUE(outputs().isEmpty());
}

// A handed-in file belongs to whoever passed it, unlike the model's own copies of picked photos,
// which are deleted when replaced.
TEST_F(ImageAnnotationModelTest, AFileHandedInIsShownOnceReadAndNeverRemoved)
{
    const QString good = m_dir.filePath(QStringLiteral("stitched.png"));
    ASSERT_TRUE(noisyImage(200, 900).save(good));
    m_model = makeModel(good);
    // The title depends on a path having been given, not on the picture being ready, so it already
    // reads this way before the load ends.
    EXPECT_EQ(m_model->pickerTitle(), u"Change Photo");
    ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
    EXPECT_EQ(s().preview.size(), QSize(200, 900));
    EXPECT_TRUE(layers().isEmpty());
    loadPicture();
    // Replacing the picture is the moment a private copy would be deleted; this file must survive
    // it.
    EXPECT_TRUE(QFile::exists(good));

    // A file that is no picture: no canvas, no message, the picker offers a change.
    const QString bad = m_dir.filePath(QStringLiteral("broken.png"));
    ASSERT_TRUE(writeText(bad, "nope"));
    m_model = makeModel(bad);
    ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
    EXPECT_FALSE(m_model->hasPreview());
    // Unlike a bad pick, which reports an error, a bad handed-in file is passed over in silence.
    EXPECT_FALSE(s().error);
    EXPECT_EQ(m_model->pickerTitle(), u"Change Photo");
}
