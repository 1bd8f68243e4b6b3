/*
 * Drives the background removal and replacement screens as a user would, by clicking widgets found
 * through their object names, and saves a screenshot at each stage. A fake mask model built from
 * the scene's known subjects takes the place of the real one, so the cut-out is predictable.
 * Picking, cutting out and exporting finish later than the click that starts them, so the tests
 * wait on the model's state or on the result card before they look at the widgets. Picker answers
 * have to be queued before the click that uses them.
 */
#include "Features/Enhancement/Background/BackgroundRemovalView.h"
#include "Features/Enhancement/Background/BackgroundReplacementView.h"

#include "../Composition/CompositionTestFixture.h"
#include "Core/Localization/AppLocalization.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/EncodedImage.h"
#include "Support/FakeSubjectMaskModel.h"
#include "Support/RealWait.h"
#include "Support/RecordingColumn.h"
#include "Support/Screenshot.h"
#include "Support/SubjectScenes.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

namespace {

class BackgroundViewsTest : public CompositionTestFixture {
protected:
    // Starts from the fixture's usual environment and swaps only the mask model, so the remaining
    // settings stay those shared with the other tests.
    BackgroundToolEnvironment environmentWith(const QImage& fixture)
    {
        BackgroundToolEnvironment e = environment<BackgroundToolEnvironment>();
        e.maskModel = std::make_shared<FakeSubjectMaskModel>(fixture);
        return e;
    }
    // A timeout is recorded as a fatal failure, but ASSERT leaves only this helper. The test body
    // goes on, so later lines may then run against a state that never arrived.
    template <typename Predicate>
    void waitFor(Predicate done)
    {
        ASSERT_TRUE(RealWait::until(done));
    }
    void show(QWidget* view)
    {
        // Events are processed after showing so that layout and visibility are settled before a
        // test queries them or takes a screenshot.
        view->resize(760, 1500);
        view->show();
        QCoreApplication::processEvents();
    }
    // The scene's known subjects as a fixture's alpha channel.
    static QImage truthAsAlpha(const SubjectScene& scene)
    {
        QImage alpha(scene.truth.size(), QImage::Format_ARGB32);
        alpha.fill(Qt::black);
        // The alpha channel must have the image's size, which holds because the image was created
        // from the mask's own size. White in the mask becomes opaque and black becomes clear.
        alpha.setAlphaChannel(scene.truth);
        return alpha;
    }
};

TEST_F(BackgroundViewsTest, RemovalShowsTheCutoutAndCarriesItIntoReplacement)
{
    const SubjectScene scene = subjectScenes(600, 450).first();
    RecordingColumn column;
    auto* model = new BackgroundRemovalModel(m_picker, environmentWith(truthAsAlpha(scene)));
    auto* view = new BackgroundRemovalView(model, &column);
    show(&column);
    view->resize(column.size());
    auto* picker = view->findChild<PhotoPickerCard*>(QStringLiteral("media-picker-action"));
    ASSERT_TRUE(picker);
    // isVisibleTo asks whether the button would show if the view did, so the answer depends on the
    // view's own state and not on the window around it.
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("image-background-removal-action"))->isVisibleTo(view));
    saveScreenshot(view, QStringLiteral("background-removal-empty"));

    // The answer is queued first because the click on the next line is what asks the picker for
    // it.
    m_picker->answers << picked({scriptedItem(encodedImage(scene.picture, "JPEG", 92))});
    picker->click();
    waitFor([&] { return model->state().inputPath.has_value(); });
    auto* action = view->findChild<PrimaryToolActionButton*>(QStringLiteral("image-background-removal-action"));
    EXPECT_TRUE(action->isVisibleTo(view));
    action->click();
    waitFor([&] { return view->resultCard() != nullptr; });
    EXPECT_EQ(view->resultCard()->paths(), QStringList{*model->state().resultPath});
    QTest::qWait(300); // the previews decode away from the GUI thread
    saveScreenshot(view, QStringLiteral("background-removal-result"));

    view->findChild<QPushButton*>(QStringLiteral("image-background-removal-replace-link"))->click();
    ASSERT_EQ(column.pushed.size(), 1);
    auto* replacement = qobject_cast<BackgroundReplacementView*>(column.pushed.first());
    ASSERT_TRUE(replacement);
    // The new screen receives the finished cut-out by path. It has no input photo of its own, so
    // the subject need not be cut out a second time.
    EXPECT_EQ(replacement->model()->state().cutoutPath, model->state().resultPath);
    EXPECT_FALSE(replacement->model()->state().inputPath);
}

TEST_F(BackgroundViewsTest, ReplacementChipsPreviewEveryStyle)
{
    const SubjectScene scene = subjectScenes(600, 450)[1];
    auto* model = new BackgroundReplacementModel(m_picker, environmentWith(truthAsAlpha(scene)));
    BackgroundReplacementView view(model);
    show(&view);
    m_picker->answers << picked({scriptedItem(encodedImage(scene.picture, "PNG"))});
    view.findChild<QAbstractButton*>(QStringLiteral("background-replacement-picker"))->click();
    waitFor([&] { return model->state().inputPath.has_value(); });
    EXPECT_FALSE(model->state().cutoutPath) << "no cut-out before the button";
    view.findChild<PrimaryToolActionButton*>(QStringLiteral("background-replacement-cutout-action"))->click();
    // Waits for the decoded preview and not just the path, because the chips below are captured in
    // screenshots that should show the cut-out.
    waitFor([&] { return !model->state().cutoutPreview.isNull(); });
    QCoreApplication::processEvents();

    // Chips in order, white chosen.
    QStringList titles;
    for (int i = 0; i < 6; ++i) {
        auto* chip = view.findChild<QPushButton*>(QStringLiteral("background-replacement-style-%1").arg(i));
        ASSERT_TRUE(chip);
        titles << chip->text();
        // Exactly one chip may be checked at the start, the first one, which is the white style.
        EXPECT_EQ(chip->isChecked(), i == 0);
    }
    EXPECT_EQ(titles.first(), AppLocalization::string(QStringLiteral("background-replacement.style.白底")));
    EXPECT_EQ(titles.last(), AppLocalization::string(QStringLiteral("background-replacement.style.透明 PNG")));

    auto* exportButton = view.findChild<PrimaryToolActionButton*>(QStringLiteral("background-replacement-export"));
    auto* backgroundPicker = view.findChild<QPushButton*>(QStringLiteral("background-photo-picker"));
    const char* names[] = {"white", "blue", "red", "gradient", "photo-placeholder", "transparent"};
    // Index 4 is the photo style. Only there does the background picker appear, and only there is
    // export blocked, since no photo has been chosen. Index 5, the transparent style, needs no
    // background and can be exported straight away.
    for (int i = 0; i < 6; ++i) {
        view.findChild<QPushButton*>(QStringLiteral("background-replacement-style-%1").arg(i))->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(backgroundPicker->isVisibleTo(&view), i == 4);
        EXPECT_EQ(exportButton->isActionDisabled(), i == 4) << "the photo style waits for a photo";
        saveScreenshot(&view, QStringLiteral("background-replacement-") + QString::fromLatin1(names[i]));
    }

    // The photo style with a background photo.
    view.findChild<QPushButton*>(QStringLiteral("background-replacement-style-4"))->click();
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(QColor(250, 210, 120));
    QPainter(&photo).fillRect(0, 150, 400, 150, QColor(90, 160, 90));
    m_picker->answers << picked({scriptedItem(encodedImage(photo, "JPEG", 90))});
    // The photo style was selected again just above, because the loop ended on the transparent
    // style, where this picker is hidden.
    backgroundPicker->click();
    waitFor([&] { return !model->state().backgroundPreview.isNull(); });
    QCoreApplication::processEvents();
    // With a photo in place the same button offers to change it, and export opens up.
    EXPECT_EQ(backgroundPicker->text(), AppLocalization::string(QStringLiteral("更换背景照片")));
    EXPECT_FALSE(exportButton->isActionDisabled());
    saveScreenshot(&view, QStringLiteral("background-replacement-photo"));
    exportButton->click();
    waitFor([&] { return view.resultCard() != nullptr; });
    QTest::qWait(300);
    saveScreenshot(&view, QStringLiteral("background-replacement-result"));

    // "重选主体" brings the photo back with its button.
    view.findChild<QPushButton*>(QStringLiteral("background-replacement-reselect"))->click();
    QCoreApplication::processEvents();
    // Going back to the subject also drops the finished result, so the old card cannot stand
    // beside a new selection.
    EXPECT_FALSE(view.resultCard());
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("background-replacement-cutout-action"))->isVisibleTo(&view));
}

} // namespace
