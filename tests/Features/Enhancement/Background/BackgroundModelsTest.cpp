/*
 * Runs the background removal and replacement models with a fake mask model and checks their
 * state, the files they leave and the history records they write. Loads and most runs are
 * asynchronous: a test starts one, may check the title that shows while it runs, and calls
 * settle() before reading the outcome. Closed gates hold back a photo copy or a mask answer, so
 * that a newer photo can overtake it in a fixed order. Across the tests the rule is that late work
 * for an earlier photo does not replace what belongs to the newer one.
 */
#include "Features/Enhancement/Background/BackgroundRemovalModel.h"
#include "Features/Enhancement/Background/BackgroundReplacementModel.h"

#include "../Composition/CompositionTestFixture.h"
#include "Core/Localization/AppLocalization.h"
#include "Support/FakeSubjectMaskModel.h"
#include "Support/RealWait.h"

#include <QFileInfo>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

namespace {

// The subject of every photo: an opaque centre square on a clear fixture.
QImage centreFixture()
{
    // Pixels 10 to 29 are opaque in both directions, the middle half of each side, so the corner
    // pixels sampled in the tests belong to the background.
    QImage fixture(40, 40, QImage::Format_ARGB32);
    fixture.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the drawing is finished before the image
    // is returned.
    QPainter(&fixture).fillRect(10, 10, 20, 20, Qt::black);
    return fixture;
}

class BackgroundModelsTest : public CompositionTestFixture {
protected:
    // A null fixture plays the photo without a subject. Without a gate the mask model answers at
    // once; with one, each answer waits until the test opens it.
    BackgroundToolEnvironment environmentWith(const QImage& fixture = centreFixture(),
                                              std::shared_ptr<PhotoPickerGate> gate = {})
    {
        BackgroundToolEnvironment e = environment<BackgroundToolEnvironment>();
        auto model = std::make_shared<FakeSubjectMaskModel>(fixture);
        // The closure holds its own share of the gate, so the gate lives as long as the model that
        // may still wait on it.
        if (gate)
            model->beforeAnswer = [gate] { gate->wait(); };
        e.maskModel = model;
        return e;
    }
    // Waits until neither a load nor a run is going. Call it after the action, when the flag is
    // already up, and not while a gate is closed, because the run behind it cannot end. A
    // template, since it needs only the two flags from either model's state.
    template <typename Model>
    void settle(Model& model)
    {
        ASSERT_TRUE(RealWait::until([&] { return !model.state().isLoading && !model.state().isProcessing; }));
    }
    // Looks the expected text up by key, so the checks do not depend on one language. Some keys
    // are themselves Chinese text, hence fromUtf8().
    QString title(const char* key) const { return AppLocalization::string(QString::fromUtf8(key)); }
};

TEST_F(BackgroundModelsTest, RemovalRecordsOnePngPerRunAndIgnoresRetryWhileRunning)
{
    BackgroundRemovalModel model(m_picker, environmentWith());
    EXPECT_EQ(model.pickerTitle(), title("image-compress.select"));
    // The answer is queued before pickPhoto() asks for one.
    m_picker->answers << picked({scriptedItem(pictureBytes(300, 200))});
    model.pickPhoto();
    settle(model);
    ASSERT_TRUE(model.state().inputPath);
    EXPECT_TRUE(QFileInfo(*model.state().inputPath).fileName().startsWith(u"background-input-"));
    EXPECT_TRUE(model.state().inputPath->startsWith(workingRoot())) << "copies stay in the private working folder";
    EXPECT_EQ(model.pickerTitle(), title("image-compress.replace"));

    model.process();
    // Read before settle(): the title changes within process() itself, not when the worker reports
    // back.
    EXPECT_EQ(model.actionTitle(), title("background-removal.processing"));
    model.process(); // the result card's retry while running
    settle(model);
    ASSERT_TRUE(model.state().resultPath);
    // Two calls to process(), yet one file and one record: the second did not queue another run.
    EXPECT_EQ(outputs().size(), 1);
    const QList<ProcessedItemPtr> recorded = records();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first()->toolID(), u"image-background-removal");
    EXPECT_EQ(recorded.first()->filePath(), *model.state().resultPath);
    EXPECT_EQ(recorded.first()->storedFileSize(), QFileInfo(*model.state().resultPath).size());
    EXPECT_EQ(reviewCount(), 1);

    // A new photo removes the result section at once.
    model.load(scriptedItem(pictureBytes(120, 90, Qt::darkRed)));
    settle(model);
    EXPECT_FALSE(model.state().resultPath);
}

TEST_F(BackgroundModelsTest, RemovalWithoutSubjectShowsTheErrorAndRecordsNothing)
{
    // The null fixture means that no subject is found, so process() ends in an error and not in a
    // result.
    BackgroundRemovalModel model(m_picker, environmentWith(QImage()));
    model.load(scriptedItem(pictureBytes(100, 100)));
    settle(model);
    model.process();
    settle(model);
    EXPECT_EQ(model.state().error, ProcessingError::foregroundExtractionFailed());
    EXPECT_FALSE(model.state().resultPath);
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_TRUE(records().isEmpty());
    model.dismissError();
    EXPECT_FALSE(model.state().error);
}

TEST_F(BackgroundModelsTest, RemovalOfAnEarlierPhotoIsRecordedButNotShownAgainstTheNewOne)
{
    // Stays closed until the second photo has landed, which fixes the order without relying on
    // timing.
    auto gate = std::make_shared<PhotoPickerGate>();
    BackgroundRemovalModel model(m_picker, environmentWith(centreFixture(), gate));
    model.load(scriptedItem(pictureBytes(300, 200)));
    settle(model);
    model.process();
    // A newer pick lands while the run goes.
    const QString first = *model.state().inputPath;
    model.load(scriptedItem(pictureBytes(200, 300, Qt::darkBlue)));
    // settle() cannot be used here, as isProcessing stays up until the gate opens. The changed
    // path alone tells that the new photo is in.
    ASSERT_TRUE(RealWait::until([&] { return model.state().inputPath != first; }));
    gate->open();
    settle(model);
    // The finished run belongs to the first photo, so the state shows no result for the second,
    // while its record is kept.
    EXPECT_FALSE(model.state().resultPath);
    EXPECT_EQ(records().size(), 1);
}

TEST_F(BackgroundModelsTest, TwoQuickPicksLeaveTheNewerOne)
{
    BackgroundReplacementModel model(m_picker, environmentWith());
    auto gate = std::make_shared<PhotoPickerGate>();
    model.loadInput(scriptedItem(pictureBytes(300, 200), gate)); // slow
    model.loadInput(scriptedItem(pictureBytes(90, 60, Qt::darkRed)));
    // The first copy is still held at its gate, so the first path to appear can only be that of
    // the second photo.
    ASSERT_TRUE(RealWait::until([&] { return model.state().inputPath.has_value(); }));
    const QString newer = *model.state().inputPath;
    gate->open();
    // The overtaken copy arrives late, is not shown and is removed.
    QThreadPool::globalInstance()->waitForDone();
    // The pool is idle by now, but what it sent to this thread still waits in the event queue; the
    // checks below need it delivered.
    QCoreApplication::processEvents();
    // One file in the working folder means that the late copy was deleted, not merely left
    // unshown.
    EXPECT_EQ(QDir(QFileInfo(newer).path()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(*model.state().inputPath, newer);
    // The size tells the photos apart: 90 × 60 is the second, 300 × 200 the first.
    EXPECT_EQ(QImage(newer).size(), QSize(90, 60));
}

// Walks one model through a whole session, so later counts build on earlier steps: adding or
// moving an export changes the record totals further down.
TEST_F(BackgroundModelsTest, ReplacementStylesExportsAndTitles)
{
    BackgroundReplacementModel model(m_picker, environmentWith());
    m_picker->answers << picked({scriptedItem(pictureBytes(300, 200))});
    model.pickPhoto();
    settle(model);
    EXPECT_EQ(model.pickerTitle(), title("image-compress.replace"));
    EXPECT_FALSE(model.state().cutoutPath) << "no cut-out before the button";
    model.removeBackground();
    EXPECT_EQ(model.cutoutActionTitle(), title("background-removal.processing"));
    settle(model);
    ASSERT_TRUE(model.state().cutoutPath);
    EXPECT_TRUE(records().isEmpty()) << "the cut-out run records nothing";
    EXPECT_EQ(model.state().style, BackgroundStyle::White);
    // The preview has a wait of its own, as settle() looks only at the two flags and not at the
    // preview.
    ASSERT_TRUE(RealWait::until([&] { return !model.state().cutoutPreview.isNull(); }));

    // The photo style waits for a background photo.
    model.setStyle(BackgroundStyle::Photo);
    // The style is set but no background photo is chosen yet, which is what disables the export.
    EXPECT_TRUE(model.isExportDisabled());
    EXPECT_EQ(model.backgroundPickerTitle(), title("选择背景照片"));
    // The retry ignores that rule and composes on white.
    model.exportResult();
    EXPECT_EQ(model.exportTitle(), title("正在生成..."));
    settle(model);
    ASSERT_TRUE(model.state().resultPath);
    const QImage onWhite(*model.state().resultPath);
    EXPECT_EQ(onWhite.size(), QSize(300, 200));
    // The point lies outside the subject, so the white background shows there; the limit leaves
    // room for a shade just below 255.
    EXPECT_GT(qGray(onWhite.pixel(2, 2)), 245);
    EXPECT_EQ(model.resultTitle(), title("background-replacement.result-title"));

    m_picker->answers << picked({scriptedItem(pictureBytes(50, 50, Qt::red, "JPEG"))});
    model.pickBackground();
    settle(model);
    EXPECT_FALSE(model.isExportDisabled());
    EXPECT_EQ(model.backgroundPickerTitle(), title("更换背景照片"));
    EXPECT_TRUE(model.state().backgroundPath->startsWith(workingRoot()));
    model.exportResult();
    settle(model);
    const QImage onPhoto(*model.state().resultPath);
    // Row 199 is the last of the 200, far outside a 50 × 50 picture left at its own size, so red
    // there shows that the background was enlarged to fill the photo. The limits leave room for
    // JPEG colour loss.
    EXPECT_GT(qRed(onPhoto.pixel(2, 199)), 200);
    EXPECT_LT(qGreen(onPhoto.pixel(2, 199)), 60);

    // Transparent: the cut-out itself, one more record, no new file.
    const int filesBefore = int(outputs().size());
    model.setStyle(BackgroundStyle::Transparent);
    EXPECT_EQ(model.styleNote(), title("将导出透明 PNG，适合导入设计软件继续编辑。"));
    model.exportResult();
    model.exportResult();
    // Checked without settle(): this style has nothing to compose and is done when the call
    // returns. That is also why the second call counts as an export of its own and is not ignored
    // as a retry.
    EXPECT_FALSE(model.state().isProcessing);
    EXPECT_EQ(*model.state().resultPath, *model.state().cutoutPath);
    EXPECT_EQ(outputs().size(), filesBefore);
    EXPECT_EQ(model.resultTitle(), title("background-replacement.transparent-result"));
    model.setStyle(BackgroundStyle::White);
    EXPECT_EQ(model.resultTitle(), title("background-replacement.result-title")) << "the title follows the style";
    // The records are written off the GUI thread.
    ASSERT_TRUE(RealWait::until([&] { return records().size() >= 4; }));
    // Four so far: one on white, one on the photo and two transparent.
    const QList<ProcessedItemPtr> recorded = records();
    ASSERT_EQ(recorded.size(), 4);
    // The transparent exports record the cut-out's own file, which therefore appears twice.
    EXPECT_EQ(std::count_if(recorded.begin(), recorded.end(),
                            [&](const ProcessedItemPtr& r) { return r->filePath() == *model.state().cutoutPath; }),
              2);
    for (const ProcessedItemPtr& r : recorded)
        EXPECT_EQ(r->toolID(), u"background-replacement");

    // A second export while one runs is ignored.
    model.exportResult();
    // White is composed in the background, so this call meets a running export and is dropped: the
    // records go from 4 to 5, not 6.
    model.exportResult();
    settle(model);
    EXPECT_EQ(records().size(), 5);

    // "重选主体" goes back to the photo, keeping style and background photo.
    model.reselectSubject();
    EXPECT_FALSE(model.state().cutoutPath);
    EXPECT_FALSE(model.state().resultPath);
    // With the photo still there, the user can cut out again without another pick.
    EXPECT_TRUE(model.state().inputPath);
    EXPECT_TRUE(model.state().backgroundPath);
}

TEST_F(BackgroundModelsTest, HandedOverCutoutStartsReadyAndReselectLeadsToEmpty)
{
    const QString cutout = m_dir.filePath(QStringLiteral("handed.png"));
    // scaled() ignores the aspect ratio by default, so the square fixture becomes exactly 200 ×
    // 100, the size expected of the export.
    ASSERT_TRUE(centreFixture().scaled(200, 100).save(cutout));
    BackgroundReplacementModel model(m_picker, environmentWith(), cutout);
    // The path is in the state right after construction; only the preview is loaded later.
    EXPECT_EQ(model.state().cutoutPath, cutout);
    ASSERT_TRUE(RealWait::until([&] { return !model.state().cutoutPreview.isNull(); }));
    model.exportResult();
    settle(model);
    EXPECT_EQ(QImage(*model.state().resultPath).size(), QSize(200, 100));
    model.reselectSubject();
    EXPECT_FALSE(model.state().cutoutPath);
    // This model was given a cut-out and no photo, so dropping the cut-out leaves nothing to go
    // back to.
    EXPECT_FALSE(model.state().inputPath);

    // A cut-out deleted before export is refused by its name, composed or exported as it is.
    const QString missing = m_dir.filePath(QStringLiteral("missing.png"));
    BackgroundReplacementModel gone(m_picker, environmentWith(), missing);
    gone.exportResult();
    settle(gone);
    EXPECT_EQ(gone.state().error, ProcessingError::unreadableFile(missing));
    // The first error is cleared so that the next check cannot pass on a leftover. The transparent
    // export then reports its error before the call returns, with no settle().
    gone.dismissError();
    gone.setStyle(BackgroundStyle::Transparent);
    gone.exportResult();
    EXPECT_EQ(gone.state().error, ProcessingError::unreadableFile(missing));
    EXPECT_EQ(records().size(), 1) << "only the export of the handed-over cut-out";
}

TEST_F(BackgroundModelsTest, CutoutOfAnEarlierSubjectIsDroppedWhenANewOneArrives)
{
    // Holds the mask for the first photo until the second has replaced it.
    auto gate = std::make_shared<PhotoPickerGate>();
    BackgroundReplacementModel model(m_picker, environmentWith(centreFixture(), gate));
    model.loadInput(scriptedItem(pictureBytes(300, 200)));
    settle(model);
    model.removeBackground();
    const QString first = *model.state().inputPath;
    model.loadInput(scriptedItem(pictureBytes(120, 90, Qt::darkRed)));
    ASSERT_TRUE(RealWait::until([&] { return model.state().inputPath != first; }));
    gate->open();
    settle(model);
    EXPECT_FALSE(model.state().cutoutPath);
    // The cut-out was for a photo no longer shown, so its file is deleted. This differs from the
    // removal tool, which keeps and records such a late result.
    EXPECT_TRUE(outputs().isEmpty()) << "an unused step on the way is not left in the output folder";
}

} // namespace
