/*
 * Drives LongImageModel from picked photos to a stitched image. Scripted picker items go in
 * through load(), settings are kept for each joint between neighbouring photos, and stitch()
 * produces the output that the fixture then counts. Loading and stitching finish asynchronously,
 * so a test waits for isLoading or isProcessing to drop before it reads state(). N loaded photos
 * carry N - 1 joint settings, and that balance is checked after loads and removals.
 */
#include "Features/Enhancement/Composition/LongImageModel.h"

#include "CompositionTestFixture.h"
#include "Core/Localization/AppLocalization.h"
#include "Support/RealWait.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTest>
#include <QThreadPool>

namespace {

using Seam = LongImageService::SeamMode;

class LongImageModelTest : public CompositionTestFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, because the model is built from the picker and
        // environment it provides.
        CompositionTestFixture::SetUp();
        m_model = std::make_unique<LongImageModel>(m_picker, environment<LongImageModel::Environment>());
    }
    void loadAndWait(const QList<PhotoPickerItemPtr>& items)
    {
        m_model->load(items);
        // Relies on load() raising isLoading before it returns; otherwise the condition could hold
        // before any work began. A timeout is recorded as a fatal failure but leaves just this
        // helper, so the calling test carries on.
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isLoading; }));
    }
    void stitchAndWait()
    {
        m_model->stitch();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }
    QList<PhotoPickerItemPtr> photos(int count)
    {
        QList<PhotoPickerItemPtr> items;
        // Heights grow by 10 (300, 310, 320), so the photos differ and a stitched height shows
        // which ones went in.
        for (int i = 0; i < count; ++i)
            items << scriptedItem(pictureBytes(200, 300 + 10 * i));
        return items;
    }

    // As a derived member it is destroyed before the base fixture's own members, including the
    // picker it was given.
    std::unique_ptr<LongImageModel> m_model;
};

TEST_F(LongImageModelTest, JointSettingsStayWithTheirPositionUntilAPhotoIsRemoved)
{
    loadAndWait(photos(3));
    // A reference, not a snapshot: the checks below read s again after each call and expect the
    // new values.
    const LongImageModel::State& s = m_model->state();
    ASSERT_EQ(s.imagePaths.size(), 3);
    EXPECT_EQ(s.seamChoices, (QList<SeamChoice>{SeamChoice::Automatic, SeamChoice::Automatic}));
    EXPECT_EQ(s.seamOffsets, (QList<double>{0, 0}));

    m_model->setSeamChoice(0, SeamChoice::Manual);
    m_model->setSeamOffset(0, 40);
    m_model->setSeamChoice(1, SeamChoice::Preserve);
    const QStringList before = s.imagePaths;
    // Swaps the last two photos. Joint 0 keeps Manual 40 and joint 1 keeps Preserve, although
    // different photos now meet there.
    m_model->moveUp(2);
    EXPECT_EQ(s.imagePaths, (QStringList{before[0], before[2], before[1]}));
    EXPECT_EQ(s.seamChoices, (QList<SeamChoice>{SeamChoice::Manual, SeamChoice::Preserve}));
    EXPECT_EQ(m_model->seamModes(), (QList<Seam>{Seam::offsetBy(40), Seam::preserve()}));
    // A manual value survives a trip through another choice and the other shortcuts.
    m_model->setSeamChoice(0, SeamChoice::Automatic);
    m_model->setAllSeams(SeamChoice::Preserve);
    m_model->setSeamChoice(0, SeamChoice::Manual);
    EXPECT_EQ(s.seamOffsets[0], 40);

    m_model->stripStatusBars();
    // Both joints become manual cuts of 120, replacing the 40 at joint 0 and the Preserve at joint
    // 1.
    EXPECT_EQ(m_model->seamModes(), (QList<Seam>{Seam::offsetBy(120), Seam::offsetBy(120)}));

    // Copied before the removal, since s.imagePaths[1] names another photo afterwards.
    const QString removed = s.imagePaths[1];
    m_model->remove(1);
    EXPECT_EQ(s.imagePaths.size(), 2);
    // Removing a photo resets the remaining joint to Automatic with offset 0; the earlier 120 is
    // not carried over.
    EXPECT_EQ(s.seamChoices, (QList<SeamChoice>{SeamChoice::Automatic}));
    EXPECT_EQ(s.seamOffsets, (QList<double>{0}));
    EXPECT_FALSE(QFileInfo::exists(removed)) << "a removed photo's copy goes";

    m_model->remove(1);
    EXPECT_TRUE(s.seamChoices.isEmpty());
    m_model->stripStatusBars(); // nothing to change with one photo
    EXPECT_TRUE(s.seamOffsets.isEmpty());
}

TEST_F(LongImageModelTest, TheNewestPickWinsAndCopiesArePrivate)
{
    auto gate = std::make_shared<PhotoPickerGate>();
    m_model->load({scriptedItem(pictureBytes(100, 100), gate), scriptedItem(pictureBytes(100, 100), gate)});
    loadAndWait(photos(1)); // the second pick lands first
    ASSERT_EQ(m_model->state().imagePaths.size(), 1);
    const QString kept = m_model->state().imagePaths.first();
    gate->open();
    // Gives the released loads time to run, then drains the pool and delivers queued events.
    // Without these steps the next check could pass merely because the older pick had not reported
    // yet.
    QTest::qWait(200);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_model->state().imagePaths, QStringList{kept}) << "the slower, older pick does not overwrite";
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith(u"long-image-input-"));
    EXPECT_TRUE(kept.startsWith(workingRoot() + u'/'));
    EXPECT_EQ(QFileInfo(QFileInfo(kept).path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(QDir(m_model->workingFolderPath()).entryList(QDir::Files).size(), 1) << "the overtaken copies are gone";
}

TEST_F(LongImageModelTest, PartialAndFailedImports)
{
    loadAndWait({scriptedItem(pictureBytes(50, 50)), scriptedItem({}), scriptedItem(pictureBytes(50, 60)),
                 scriptedItem({}), scriptedItem(pictureBytes(50, 70))});
    EXPECT_EQ(m_model->state().imagePaths.size(), 3);
    EXPECT_EQ(m_model->state().seamChoices.size(), 2);
    // Five items picked, three imported: the two with empty bytes fail, and a partial import sets
    // no error.
    EXPECT_EQ(m_model->state().importFeedback, (MediaImportFeedback{5, 3}));
    EXPECT_FALSE(m_model->state().error);

    loadAndWait({scriptedItem({}), scriptedItem({})});
    EXPECT_TRUE(m_model->state().imagePaths.isEmpty());
    EXPECT_EQ(m_model->state().importFeedback, (MediaImportFeedback{2, 0}));
    EXPECT_EQ(m_model->state().error, ProcessingError::mediaNotAvailable());
}

TEST_F(LongImageModelTest, ARunRecordsItsImageOnceAndIgnoresASecondPress)
{
    loadAndWait(photos(2));
    m_model->setAllSeams(SeamChoice::Preserve);
    m_model->stitch();
    m_model->stitch(); // the result card's retry while running
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    ASSERT_EQ(outputs().size(), 1);
    ASSERT_TRUE(m_model->state().resultPath);
    // Preserve cuts nothing at the joint, so the heights add up: 300 + 310 = 610.
    EXPECT_EQ(QImageReader(*m_model->state().resultPath).size(), QSize(200, 610));
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first()->toolID(), u"long-image");
    EXPECT_EQ(reviewCount(), 1);

    // Horizontal: the direction reaches the run.
    m_model->setStitchMode(StitchMode::Horizontal);
    stitchAndWait();
    EXPECT_TRUE(QFileInfo(*m_model->state().resultPath).fileName().startsWith(u"long-image-horizontal-"));
    EXPECT_EQ(m_model->listHeader(),
              AppLocalization::format(QStringLiteral("long-image.selected-count.format"),
                                      {2, AppLocalization::string(QStringLiteral("long-image.left-to-right"))}));
}

TEST_F(LongImageModelTest, AFailedRunNamesThePickedPhotoAndKeepsTheEarlierResult)
{
    loadAndWait(photos(2));
    stitchAndWait();
    const std::optional<QString> earlier = m_model->state().resultPath;
    ASSERT_TRUE(earlier);
    // Deletes the model's working copy after a successful run, so the next stitch fails on its
    // second input.
    QFile::remove(m_model->state().imagePaths[1]);
    stitchAndWait();
    ASSERT_TRUE(m_model->state().error);
    EXPECT_EQ(m_model->state().error->errorCase(), ProcessingError::Case::UnreadableFile);
    EXPECT_FALSE(m_model->state().error->errorDescription().contains(u"long-image-input"))
        << "never the working copy's name";
    EXPECT_EQ(m_model->state().resultPath, earlier);
    EXPECT_EQ(outputs().size(), 1);

    // Bytes that are no picture load (the copy is made unread) and fail the run.
    loadAndWait({scriptedItem(pictureBytes(40, 40)), scriptedItem("not a picture")});
    EXPECT_FALSE(m_model->state().resultPath) << "a new pick clears the result";
    // Clears any error left by the load, so the one asserted below comes from this run.
    m_model->dismissError();
    stitchAndWait();
    ASSERT_TRUE(m_model->state().error);
    EXPECT_EQ(m_model->state().error->errorCase(), ProcessingError::Case::UnreadableFile);
}

} // namespace
