/*
 * Drives the smart-erase screen the way a user does: a scripted photo is loaded, strokes are
 * painted with synthetic mouse events, buttons are clicked, and then the model's state, the
 * history records and the alert text are checked. The fixture builds the view and its model around
 * one temporary folder and passes in the exporter, history, model file and save callback, so a
 * test can change what they do. Loading, erasing and saving finish later than the call that starts
 * them, so each step waits on a state value before anything is checked. Erasing uses a
 * constant-colour model except in the last test, which switches to the classical one.
 */
#include "Features/Enhancement/SmartErase/SmartEraseView.h"

#include "ConstantFillModel.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ProcessedItem.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Enhancement/SmartErase/SmartEraseCanvas.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/SegmentedControl.h"
#include "Support/EncodedImage.h"
#include "Support/FakePhotoPicker.h"
#include "Support/HistoryRefusal.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A photo with something to erase: a dark disc on stripes.
QImage eraseScene(int width = 480, int height = 320)
{
    // A new QImage holds undefined pixels, so the two stripe loops must cover it between them.
    // Each stripe is 6 wide with a step of 12: at width 480 the last pale one starts at 474 and
    // ends at 479.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int x = 0; x < width; x += 12)
        painter.fillRect(x, 0, 6, height, QColor(120, 170, 90));
    for (int x = 6; x < width; x += 12)
        painter.fillRect(x, 0, 6, height, QColor(200, 210, 150));
    painter.setBrush(QColor(40, 30, 80));
    painter.setPen(Qt::NoPen);
    // The radius stays 40 whatever the size, so in the default 480 by 320 scene the disc is
    // centred on pixel (240, 160), which the last test samples.
    painter.drawEllipse(QPointF(width * 0.5, height * 0.5), 40, 40);
    return image;
}

class SmartEraseViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Alert and button texts are compared word for word in English, so the language is fixed
        // before the view is built.
        TestEnvironment::useLanguage(QStringLiteral("en"));
        InpaintingModelLoader::registerKind(
            QStringLiteral("test-constant-fill"), [](const InpaintingModelLoader::Description&) {
                return std::unique_ptr<InpaintingModel>(new ConstantFillModel(QColor(255, 0, 255)));
            });
        // The history has to exist before useModel(), which stores its raw pointer in the
        // environment.
        history = std::make_unique<HistoryContainer>(dir.filePath(QStringLiteral("history.sqlite")));
        // The count sits in a shared store, so it is removed here to keep runs of one test from
        // adding to the next.
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        QDir().mkpath(dir.filePath(QStringLiteral("work")));
        useModel(QStringLiteral("test-constant-fill"));
    }
    void TearDown() override
    {
        // The view goes first, then the pool is drained, so that no background job is still
        // running when the history and the folder are destroyed after this method.
        view.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
        ReviewRequestService::setActiveWindowCheck({});
    }

    // Builds a new picker, model and view for the given kind and replaces the earlier ones. SetUp
    // calls it once; a test may call it again, but pointers and state references taken from the
    // old view are then dead.
    void useModel(const QString& kind)
    {
        const QString modelFile = dir.filePath(kind + QStringLiteral(".model"));
        // The classical kind gets its model from the loader's resource path, so no file is written
        // for it.
        if (kind != u"classical")
            writeModelFile(modelFile, kind);
        SmartEraseModel::Environment environment;
        environment.exporter = [out = dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        // Captures a plain pointer, which holds because TearDown destroys the view before the
        // history member goes.
        environment.history = [h = history.get()] { return &h->mainContext(); };
        environment.modelManager = [modelFile, kind, models = dir.filePath(QStringLiteral("models"))] {
            SmartEraseModelManager::Configuration c;
            c.resourceModelPath = kind == u"classical" ? InpaintingModelLoader::resourceModelPath() : modelFile;
            c.modelsDirectory = models;
            return std::make_shared<SmartEraseModelManager>(c);
        };
        // An empty optional means the save succeeded, a text means it failed. The path is recorded
        // in both cases, and saveFailure is read at call time, so a test can switch from success
        // to failure between two saves.
        environment.saveToLibrary = [this](const QString& path) -> std::optional<QString> {
            saved << path;
            return saveFailure;
        };
        environment.workingRoot = dir.filePath(QStringLiteral("work"));
        picker = std::make_shared<FakePhotoPicker>();
        view = std::make_unique<SmartEraseView>(new SmartEraseModel(picker, environment));
        view->resize(720, 1100);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), RealWait::ceilingMs));
    }

    SmartEraseModel* model() const { return view->model(); }
    // Refers to the model's live state, so values needed after a later step, such as an earlier
    // path, must be copied first.
    const SmartEraseModel::State& s() const { return model()->state(); }
    // Looks a widget up by its objectName. findChild gives null for an unknown name or another
    // type, and callers use the result at once, so the names must match those set by the view.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return view->findChild<T*>(name);
    }
    PrimaryToolActionButton* start() const
    {
        return find<PrimaryToolActionButton>(QStringLiteral("smart-erase-start"));
    }
    QList<ProcessedItemPtr> records() const { return ProcessingHistoryStore(history->mainContext()).items(); }

    // Hands the item straight to the model without going through the picker. The wait relies on
    // load() having set isLoading by the time it returns; otherwise it would end at once.
    // ASSERT_TRUE needs a void function, which is why the value is not returned.
    void pick(const QByteArray& bytes)
    {
        model()->load(scriptedItem(bytes));
        ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
    }
    // Draws one stroke across the centre of the surface, 25 pixels to each side and slightly
    // slanted. The tool is set first because it decides whether the stroke marks or erases.
    void paint(bool eraser = false)
    {
        SmartEraseSurface* surface = view->canvas()->surface();
        view->canvas()->setTool(eraser ? SmartEraseTool::eraser : SmartEraseTool::brush);
        const QPoint c = surface->rect().center();
        QTest::mousePress(surface, Qt::LeftButton, {}, c - QPoint(25, 0));
        // Ten moves from -20 to 25. The integer division ends at 25 / 3 = 8, the same point where
        // the button is released.
        for (int dx = -20; dx <= 25; dx += 5) {
            // The event names the left button as held, so the surface can tell a drag from a
            // hover, and sendEvent delivers it before returning.
            QMouseEvent move(QEvent::MouseMove, c + QPoint(dx, dx / 3), surface->mapToGlobal(c + QPoint(dx, dx / 3)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &move);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, c + QPoint(25, 8));
    }
    void run()
    {
        start()->click();
        ASSERT_TRUE(RealWait::until([&] { return !s().isProcessing; }));
        // Lets queued updates of the view, such as the result panel or an alert, take place before
        // the caller looks at them.
        QApplication::processEvents();
    }
    // An empty text stands for no alert, which lets the tests use isEmpty() as the sign of a
    // successful run.
    QString alertText() const { return view->alert() ? view->alert()->informativeText() : QString(); }
    void dismissAlert()
    {
        // Does nothing when no alert is open, so it can be called after either outcome.
        if (view->alert())
            view->alert()->findChild<QPushButton*>(QStringLiteral("smart-erase-alert-ok"))->click();
        QApplication::processEvents();
    }
    QImage comparisonPicture() const { return model()->comparisonImage(); }

    // Declared first and therefore destroyed last: the folder is removed only after the history
    // and the view that use files in it.
    QTemporaryDir dir;
    std::unique_ptr<HistoryContainer> history;
    std::shared_ptr<FakePhotoPicker> picker;
    std::unique_ptr<SmartEraseView> view;
    QStringList saved;
    std::optional<QString> saveFailure;
};

} // namespace

TEST_F(SmartEraseViewTest, APickedPhotoOpensTheEditorAndStartWaitsForAStroke)
{
    EXPECT_TRUE(find(QStringLiteral("tool-screen-hero"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("选择图片"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("smart-erase-editor"))->isVisible());
    saveScreenshot(view.get(), QStringLiteral("smart-erase-empty"));

    const QByteArray bytes = pngBytes(eraseScene());
    pick(bytes);
    EXPECT_FALSE(find(QStringLiteral("tool-screen-hero"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("更换图片"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("smart-erase-editor"))->isVisible());
    // A photo alone is not enough; without a stroke there is nothing to erase.
    EXPECT_TRUE(start()->isActionDisabled());
    EXPECT_EQ(model()->startTitle(), QStringLiteral("Erase"));
    // The copy is the picked bytes under a ".jpg" name, in the screen's private folder.
    EXPECT_TRUE(s().inputPath.endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(QFileInfo(s().inputPath).fileName().startsWith(QStringLiteral("smart-erase-input-")));
    EXPECT_TRUE(s().inputPath.startsWith(dir.filePath(QStringLiteral("work"))));
    QFile copy(s().inputPath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bytes);

    paint();
    EXPECT_FALSE(start()->isActionDisabled());
    saveScreenshot(view.get(), QStringLiteral("smart-erase-painted"));

    // A photo that cannot be had keeps the earlier one.
    const QString earlier = s().inputPath;
    model()->load(scriptedItem("not a picture"));
    ASSERT_TRUE(RealWait::until([&] { return !s().isLoading; }));
    EXPECT_EQ(s().inputPath, earlier);
    EXPECT_FALSE(alertText().isEmpty());
}

// An eraser stroke counts as a stroke, so Start becomes available although nothing is marked. The
// empty mask is only noticed during the run, which must end in an alert and leave no record.
TEST_F(SmartEraseViewTest, EraserOnlyMaskFailsWithTheEmptyMaskText)
{
    pick(pngBytes(eraseScene()));
    paint(true);
    EXPECT_FALSE(start()->isActionDisabled());
    run();
    EXPECT_EQ(alertText(), QStringLiteral("Paint over the area to erase first."));
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(SmartEraseViewTest, ARunIsRecordedComparedContinuedAndSaved)
{
    pick(pngBytes(eraseScene()));
    paint();
    run();
    ASSERT_TRUE(alertText().isEmpty()) << alertText().toStdString();
    // Asserted rather than expected, because first() on an empty list is not allowed.
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first()->toolID(), u"smart-erase");
    EXPECT_EQ(records().first()->filePath(), s().resultPath);
    EXPECT_TRUE(find(QStringLiteral("smart-erase-result"))->isVisible());
    // Index 1 is the result side: after a run the comparison switches to it without a click.
    EXPECT_EQ(find<SegmentedControl>(QStringLiteral("smart-erase-comparison"))->currentIndex(), 1);
    EXPECT_EQ(comparisonPicture(), s().resultImage);
    saveScreenshot(view.get(), QStringLiteral("smart-erase-result"));

    // Holding shows the photo being edited; letting go shows the result again.
    QWidget* hold = find(QStringLiteral("smart-erase-hold"));
    QTest::mousePress(hold, Qt::LeftButton);
    EXPECT_EQ(comparisonPicture(), s().inputImage);
    QTest::mouseRelease(hold, Qt::LeftButton);
    EXPECT_EQ(comparisonPicture(), s().resultImage);

    run(); // the same again: a second file and record
    EXPECT_EQ(records().size(), 2);

    find<QAbstractButton>(QStringLiteral("smart-erase-save"))->click();
    ASSERT_TRUE(RealWait::until([&] { return !s().isExporting; }));
    // Two runs were made, but only the path of the newest result is handed over, and only once.
    EXPECT_EQ(saved, QStringList{s().resultPath});
    EXPECT_EQ(alertText(), QStringLiteral("The new picture was saved to your photo library."));
    dismissAlert();
    saveFailure = QStringLiteral("refused");
    find<QAbstractButton>(QStringLiteral("smart-erase-save"))->click();
    ASSERT_TRUE(RealWait::until([&] { return !s().isExporting; }));
    // The alert shows the screen's own sentence, not the "refused" text that the callback
    // returned.
    EXPECT_EQ(alertText(), QStringLiteral("The picture couldn't be saved to your photo library."));
    dismissAlert();

    // Copied before continuing, since that step clears resultPath, as checked below.
    const QString result = s().resultPath;
    find<QPushButton>(QStringLiteral("smart-erase-continue"))->click();
    // The result file itself becomes the next input, under the same path.
    ASSERT_TRUE(RealWait::until([&] { return s().inputPath == result; }));
    EXPECT_TRUE(s().mask.strokes.isEmpty());
    EXPECT_TRUE(s().resultPath.isEmpty());
    EXPECT_TRUE(start()->isActionDisabled());
    EXPECT_FALSE(find(QStringLiteral("smart-erase-result"))->isVisible());
}

TEST_F(SmartEraseViewTest, ADeletedResultIsNoLongerShownContinuedOrSaved)
{
    pick(pngBytes(eraseScene()));
    paint();
    run();
    const QString result = s().resultPath;
    ASSERT_TRUE(QFile::remove(result));
    // The file was removed without the model being told, so the comparison is switched away and
    // back to make it fetch the result picture again.
    model()->setComparison(SmartEraseModel::Comparison::original);
    model()->setComparison(SmartEraseModel::Comparison::result);
    EXPECT_TRUE(comparisonPicture().isNull());
    find<QPushButton>(QStringLiteral("smart-erase-continue"))->click();
    // Nothing should happen here, so there is no state to wait for; the fixed pause gives an
    // unwanted load time to show itself.
    QTest::qWait(200);
    EXPECT_NE(s().inputPath, result);
    find<QAbstractButton>(QStringLiteral("smart-erase-save"))->click();
    ASSERT_TRUE(RealWait::until([&] { return !s().isExporting; }));
    // The save callback was not reached: the missing file is noticed before it, and the alert
    // names that file.
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(alertText().contains(QFileInfo(result).fileName())) << alertText().toStdString();
    dismissAlert();

    // The photo itself gone before a run: the refusal names the photo the user picked.
    ASSERT_TRUE(QFile::remove(s().inputPath));
    // The earlier stroke is still in the mask because continuing had no effect, so Start can be
    // clicked without painting again.
    run();
    EXPECT_TRUE(alertText().contains(QStringLiteral("scripted"))) << alertText().toStdString();
    // The one record is from the first run; the refused run adds none.
    EXPECT_EQ(records().size(), 1);
}

TEST_F(SmartEraseViewTest, ARefusedHistoryShowsTheErrorAndNoResult)
{
    // Set up before the run, so the erasing itself succeeds and only the insert of its record
    // fails.
    ASSERT_TRUE(refuseHistoryInserts(dir.filePath(QStringLiteral("history.sqlite"))));
    pick(pngBytes(eraseScene()));
    paint();
    run();
    EXPECT_FALSE(alertText().isEmpty());
    // Saved, and said so: the erased photo is in the output folder, not in Recent Items.
    const QString out = QDir::toNativeSeparators(dir.filePath(QStringLiteral("out")));
    // The second argument is left empty and only the start is compared, which keeps the text the
    // model puts there out of the check.
    EXPECT_TRUE(alertText().startsWith(
        AppLocalization::format(QStringLiteral("history.not-recorded.format"), {out, QString()})))
        << alertText().toStdString();
    // Although the file was written, the state does not offer it as a result.
    EXPECT_TRUE(s().resultPath.isEmpty());
    EXPECT_FALSE(find(QStringLiteral("smart-erase-result"))->isVisible());
}

// The gate holds back the first pick while the second one completes. The two pictures have swapped
// sides, so the size alone tells which pick won.
TEST_F(SmartEraseViewTest, TheNewestOfTwoQuickPicksWins)
{
    auto gate = std::make_shared<PhotoPickerGate>();
    model()->load(scriptedItem(pngBytes(eraseScene(300, 200)), gate));
    model()->load(scriptedItem(pngBytes(eraseScene(200, 300))));
    ASSERT_TRUE(RealWait::until([&] { return !s().inputImage.isNull(); }));
    gate->open();
    // The late pick has to finish and its queued result be delivered before the checks; otherwise
    // they would pass without it ever having arrived.
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    QApplication::processEvents();
    EXPECT_EQ(s().inputImage.size(), QSize(200, 300));
    // One file means that the losing pick left no copy behind in the working folder.
    EXPECT_EQ(QDir(model()->workingFolderPath()).entryList(QDir::Files).size(), 1);
}

TEST_F(SmartEraseViewTest, TheShippedModelErasesTheDisc)
{
    useModel(QStringLiteral("classical"));
    pick(pngBytes(eraseScene()));
    SmartEraseMask mask;
    // Points are fractions of the picture: (0.5, 0.5) is pixel (240, 160), the middle of the disc.
    // Setting the mask directly keeps the result independent of the window's size.
    mask.commit({{{0.5, 0.5}}, 0.2, false});
    model()->setMask(mask);
    run();
    ASSERT_TRUE(alertText().isEmpty()) << alertText().toStdString();
    const QImage result = s().resultImage;
    ASSERT_EQ(result.size(), QSize(480, 320));
    // The dark disc is gone: the centre is one of the stripes' colours.
    EXPECT_GT(qGray(result.pixel(240, 160)), 120);
    QTest::qWait(100); // the scroll to the result
    saveScreenshot(view.get(), QStringLiteral("smart-erase-classical-result"));
}
