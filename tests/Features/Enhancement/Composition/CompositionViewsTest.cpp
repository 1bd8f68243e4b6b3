/*
 * Drives the long image, collage, grid and icon screens through their named child widgets, as a
 * user would, with the picker's answers and the file drops scripted. A test queues an answer,
 * clicks, and waits on the model's state, because the work finishes some time after the click
 * returns. It then runs the event loop so that the widgets have caught up before they are read or
 * captured. Results are checked both in the model and in what the screen shows, and follow-up
 * screens are caught by a recording column instead of a real page.
 */
#include "CompositionTestFixture.h"
#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/ImageToPDFModel.h"
#include "Features/Documents/ImageToPDFView.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Features/Enhancement/Annotation/ImageAnnotationView.h"
#include "Features/Enhancement/Composition/AppIconGeneratorView.h"
#include "Features/Enhancement/Composition/CollageView.h"
#include "Features/Enhancement/Composition/GridSliceView.h"
#include "Features/Enhancement/Composition/LongImageView.h"
#include "Features/Home/ToolPageView.h"
#include "Shared/Components/DetailNavigation.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/RealWait.h"
#include "Support/RecordingColumn.h"
#include "Support/Screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

class CompositionViewsTest : public CompositionTestFixture {
protected:
    // The predicate is polled until it holds. ASSERT_TRUE returns without a value, so this helper
    // has to stay void, and a wait that runs out is recorded as a failure of the running test.
    template <typename Predicate>
    void waitFor(Predicate done)
    {
        ASSERT_TRUE(RealWait::until(done));
    }
    void show(QWidget* view, int height = 1400)
    {
        // The size is set before showing and the events are run afterwards, so layout and
        // visibility are settled when the caller starts to look up widgets.
        view->resize(760, height);
        view->show();
        QCoreApplication::processEvents();
    }
};

TEST_F(CompositionViewsTest, LongImageFollowUpsPushTheirScreenWithTheNewImage)
{
    RecordingColumn column;
    auto* model = new LongImageModel(m_picker, environment<LongImageModel::Environment>());
    auto* view = new LongImageView(model, &column);
    // The answer must be queued before the click that opens the picker. All three pictures share a
    // width of 300 and differ in height and colour, which keeps the strips apart in the
    // screenshot.
    m_picker->answers << picked({scriptedItem(pictureBytes(300, 500)),
                                 scriptedItem(pictureBytes(300, 400, Qt::darkRed)),
                                 scriptedItem(pictureBytes(300, 450, Qt::darkBlue))});
    show(&column);
    view->resize(column.size());
    view->findChild<QAbstractButton*>(QStringLiteral("media-picker-action"))->click();
    waitFor([&] { return model->state().imagePaths.size() == 3; });
    view->findChild<QPushButton*>(QStringLiteral("long-image-strip-status-bar"))->click();
    QCoreApplication::processEvents(); // new cards show once the event loop runs
    EXPECT_EQ(view->findChild<QSlider*>(QStringLiteral("long-image-seam-slider-1"))->value(), 60);
    EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("long-image-seam-value-0"))->isVisible());
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("long-image-seam-value-0"))->text(),
              AppLocalization::format(QStringLiteral("裁去 %lld px"), {120}));
    // The first picture cannot move up, and the last of three, index 2, cannot move down. The
    // buttons are expected not to exist at all, so a disabled button would fail here too.
    EXPECT_FALSE(view->findChild<QPushButton*>(QStringLiteral("long-image-move-up-0")));
    EXPECT_FALSE(view->findChild<QPushButton*>(QStringLiteral("long-image-move-down-2")));
    saveScreenshot(view, QStringLiteral("long-image-loaded"));

    view->findChild<QAbstractButton*>(QStringLiteral("long-image-action"))->click();
    // The wait is on the card and not on the model's path, because the follow-up buttons clicked
    // below belong to the finished screen.
    waitFor([&] { return view->resultCard() != nullptr; });
    // Copied out so that the screens pushed later are compared with the path as it was when the
    // card appeared.
    const QString result = *model->state().resultPath;
    QCoreApplication::processEvents();
    saveScreenshot(view, QStringLiteral("long-image-result"));

    // The click order fixes the indexes used below: annotation is 0, PDF is 1 and redaction is 2.
    view->findChild<QPushButton*>(QStringLiteral("long-image-follow-up-image-annotation"))->click();
    view->findChild<QPushButton*>(QStringLiteral("long-image-follow-up-image-to-pdf"))->click();
    view->findChild<QPushButton*>(QStringLiteral("long-image-follow-up-privacy-redaction"))->click();
    ASSERT_EQ(column.pushed.size(), 3);
    // The cast gives null for any other class, so the assertion checks the type of the pushed
    // screen and guards the dereference that follows.
    auto* annotation = qobject_cast<ImageAnnotationView*>(column.pushed[0]);
    ASSERT_TRUE(annotation);
    EXPECT_EQ(annotation->model()->state().inputPath, result);
    auto* pdf = qobject_cast<ImageToPDFView*>(column.pushed[1]);
    ASSERT_TRUE(pdf);
    // Asserted before first() is called, which needs a non-empty list.
    ASSERT_EQ(pdf->model()->state().images.size(), 1);
    EXPECT_EQ(pdf->model()->state().images.first().path, result);
    EXPECT_TRUE(column.pushed[2]); // the redaction tool's screen (its placeholder until it is built)
}

TEST_F(CompositionViewsTest, ToolPagePushesAScreenAndBackKeepsTheOneBelow)
{
    ToolPageView page(QStringLiteral("long-image"), QStringLiteral("Back"));
    page.resize(800, 900);
    // The pointer to the tool's own screen is kept so that going back can be checked by identity.
    // A rebuilt screen would look the same but have lost its state.
    QWidget* tool = page.screen();
    auto* pushed = new QLabel(QStringLiteral("pushed"));
    // The page takes its title from the pushed widget's window title, so it is set before the
    // push.
    pushed->setWindowTitle(QStringLiteral("Pushed"));
    EXPECT_TRUE(DetailNavigation::push(tool, pushed));
    EXPECT_EQ(page.depth(), 2);
    EXPECT_EQ(page.screen(), pushed);
    EXPECT_EQ(page.titleLabel()->text(), u"Pushed");
    // The page handles back itself while something is pushed. The first click returns from depth 2
    // to the tool and emits nothing, and the second, with nothing left to pop, passes the request
    // on through the signal.
    QSignalSpy back(&page, &ToolPageView::backRequested);
    page.backButton()->click();
    EXPECT_EQ(page.screen(), tool) << "the tool's screen, not a new one";
    EXPECT_EQ(back.count(), 0);
    page.backButton()->click();
    EXPECT_EQ(back.count(), 1);
    EXPECT_FALSE(DetailNavigation::push(new QWidget, new QWidget)) << "no column: nothing shown";
}

TEST_F(CompositionViewsTest, CollageAndGridScreens)
{
    auto* collageModel = new CollageModel(m_picker, environment<CollageModel::Environment>());
    CollageView collage(collageModel);
    m_picker->answers << picked(
        {scriptedItem(pictureBytes(400, 300, Qt::red)), scriptedItem(pictureBytes(300, 400, Qt::blue)),
         scriptedItem(pictureBytes(300, 300, Qt::darkGreen)), scriptedItem(pictureBytes(500, 300, Qt::magenta)),
         scriptedItem(pictureBytes(300, 300, Qt::darkYellow))});
    show(&collage);
    collage.findChild<QAbstractButton*>(QStringLiteral("media-picker-action"))->click();
    // Both conditions matter: the first collage must exist, and no further preview may be pending,
    // or the checks below could run while the screen is still changing.
    waitFor([&] { return !collageModel->state().liveCollage.isNull() && !collageModel->isPreviewPending(); });
    EXPECT_TRUE(collage.findChild<QWidget*>(QStringLiteral("collage-cell-4")));
    // With five photos the cells run from 0 to 4, so the first has no button towards the front and
    // the last has none towards the back.
    EXPECT_FALSE(collage.findChild<QPushButton*>(QStringLiteral("collage-move-front-0")));
    EXPECT_FALSE(collage.findChild<QPushButton*>(QStringLiteral("collage-move-back-4")));
    // The order strip is tall enough for its thumbnails, which arrive after the screen is shown.
    const auto* thumbnail = collage.findChild<QLabel*>(QStringLiteral("collage-cell-thumbnail-0"));
    EXPECT_GE(collage.findChild<QWidget*>(QStringLiteral("collage-reorder-strip"))->height(), thumbnail->height() + 20);
    collage.findChild<QPushButton*>(QStringLiteral("collage-template-3"))->click();
    EXPECT_EQ(collage.findChild<QLabel*>(QStringLiteral("collage-hint"))->text(),
              AppLocalization::string(QStringLiteral("collage.hint.poster")));
    // The template change starts a new preview, and waiting for it keeps the old layout out of the
    // screenshot.
    waitFor([&] { return !collageModel->isPreviewPending(); });
    QCoreApplication::processEvents();
    saveScreenshot(&collage, QStringLiteral("collage-loaded"));

    auto* gridModel = new GridSliceModel(m_picker, environment<GridSliceModel::Environment>());
    GridSliceView grid(gridModel);
    m_picker->answers << picked({scriptedItem(pictureBytes(900, 600, Qt::darkCyan, "JPEG"))});
    show(&grid);
    // Before a photo is chosen the preview stays hidden, so it takes part in the screen only after
    // the load below.
    EXPECT_FALSE(grid.preview()->isVisible());
    grid.findChild<QAbstractButton*>(QStringLiteral("media-picker-action"))->click();
    waitFor([&] { return !gridModel->state().previewImage.isNull(); });
    // Preset indexes start at 0, and index 5 is the 4 × 4 grid, which is why 16 tiles are expected
    // in the result card.
    grid.findChild<QPushButton*>(QStringLiteral("grid-slice-preset-5"))->click();
    EXPECT_EQ(gridModel->currentGrid(), std::make_pair(4, 4));
    QCoreApplication::processEvents();
    // The lines divide the fitted photo, which keeps its 3:2 shape.
    const QRectF photo = grid.preview()->photoRect();
    // 900 × 600 gives 1.5, and the small tolerance allows for a rectangle rounded to whole pixels.
    EXPECT_NEAR(photo.width() / photo.height(), 1.5, 0.02);
    grid.findChild<QAbstractButton*>(QStringLiteral("grid-slice-action"))->click();
    waitFor([&] { return grid.resultCard() != nullptr; });
    EXPECT_EQ(grid.resultCard()->paths().size(), 16);
    QCoreApplication::processEvents();
    saveScreenshot(&grid, QStringLiteral("grid-slice-result"));
}

TEST_F(CompositionViewsTest, IconScreenTakesTheFirstDroppedFileAndShowsBothCards)
{
    const QString packages = m_dir.filePath(QStringLiteral("packages"));
    QDir().mkpath(packages);
    // Filled in by hand because the fixture's environment() does not set a package folder. The
    // history callback is the same one.
    AppIconGeneratorModel::Environment e;
    e.packageFolder = packages;
    e.history = [this]() -> HistoryContext* { return &m_history->mainContext(); };
    auto* model = new AppIconGeneratorModel(e);
    AppIconGeneratorView view(model);
    QStringList revealed;
    // The first callback records the path to reveal instead of opening a file manager, and the
    // second does nothing.
    view.setServices({[&](const QString& path) { revealed << path; }, [](QWidget*, const QStringList&) {}});
    show(&view, 1100);

    auto save = [&](const QString& name, int w, int h) {
        const QString path = m_dir.filePath(name);
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        image.save(path);
        return path;
    };
    // The first file is neither square nor 1024 wide, so it must load and still raise the warning.
    // The second has the ideal size, so taking the wrong file would show in both the name and the
    // missing warning.
    const QString first = save(QStringLiteral("first.png"), 1023, 2048);
    const QString second = save(QStringLiteral("second.png"), 1024, 1024);

    // Bare image data is not taken.
    QMimeData bare;
    bare.setImageData(QImage(10, 10, QImage::Format_RGB32));
    QDropEvent bareDrop(QPointF(100, 300), Qt::CopyAction, &bare, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &bareDrop);
    // A load would run after the drop returns, so a short pause gives a wrongly accepted one time
    // to show. There is no state change to wait for when nothing is expected to happen.
    QTest::qWait(50);
    EXPECT_FALSE(model->isLoading());
    EXPECT_TRUE(model->state().sourceImage.isNull());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    // A drag enters before it drops, and the view has to accept the first event for a real drop to
    // reach it. Sending both directly avoids the need for a real pointer.
    QDragEnterEvent enter(QPoint(100, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    waitFor([&] { return !model->state().sourceImage.isNull(); });
    EXPECT_EQ(model->state().imageName, u"first.png");
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("app-icon-warning"))->isVisible());
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("app-icon-drop-zone"))->isVisible());

    // One click turns macOS off, which shows that the switch is tied to this option and that it
    // starts switched on.
    view.findChild<QCheckBox*>(QStringLiteral("app-icon-switch-2"))->click();
    EXPECT_FALSE(model->state().options.generateMacOS);
    view.findChild<QAbstractButton*>(QStringLiteral("app-icon-action"))->click();
    waitFor([&] { return model->state().generatedPath.has_value(); });
    view.findChild<QPushButton*>(QStringLiteral("app-icon-reveal"))->click();
    EXPECT_EQ(revealed, QStringList{*model->state().generatedPath});

    // Removing the folder makes the second run fail. The earlier package's card must stay visible
    // next to the new error.
    QDir(packages).removeRecursively();
    view.findChild<QAbstractButton*>(QStringLiteral("app-icon-action"))->click();
    // Waiting for the end of processing as well as for the message means the screen is read in its
    // final state.
    waitFor([&] { return model->state().errorMessage.has_value() && !model->state().isProcessing; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("app-icon-result"))->isVisible());
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("app-icon-error"))->isVisible());
    saveScreenshot(&view, QStringLiteral("app-icon-generator-both-cards"));
}

} // namespace
