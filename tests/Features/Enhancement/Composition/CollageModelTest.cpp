/*
 * Follows a collage from picked pictures through the live preview to the exported file. Loading,
 * previewing and rendering all finish later, so a test changes the model, lets it settle and then
 * samples pixels to see which picture lies where. The preview and the export must agree on order
 * and size. A second test mixes usable and unusable picks and checks the counts, the leftover
 * copies and the error.
 */
#include "Features/Enhancement/Composition/CollageModel.h"

#include "CompositionTestFixture.h"
#include "Support/RealWait.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTest>

namespace {

class CollageModelTest : public CompositionTestFixture {
protected:
    void SetUp() override
    {
        CompositionTestFixture::SetUp();
        m_model = std::make_unique<CollageModel>(m_picker, environment<CollageModel::Environment>());
    }
    void settle()
    {
        // All three conditions are needed: a load may have ended while a preview is still due, and
        // an export runs under its own flag.
        ASSERT_TRUE(RealWait::until([&] {
            return !m_model->state().isLoading && !m_model->state().isProcessing && !m_model->isPreviewPending();
        }));
    }
    std::unique_ptr<CollageModel> m_model;
};

bool previewPixelClose(QRgb a, const QColor& b)
{
    // Green is ignored, as red and blue are enough to tell the test colours apart: red is (255,
    // 0), blue (0, 255) and white (255, 255). The wide margin allows for JPEG and scaling.
    return std::abs(qRed(a) - b.red()) < 40 && std::abs(qBlue(a) - b.blue()) < 40;
}

TEST_F(CollageModelTest, ThePreviewFollowsTheOptionsAndTheOrderReachesTheExport)
{
    m_model->load(
        {scriptedItem(pictureBytes(300, 300, Qt::red)), scriptedItem(pictureBytes(300, 300, Qt::blue, "JPEG"))});
    settle();
    // The reference is kept for the whole test and must show later changes, so it relies on
    // state() returning the model's own state and not a copy.
    const CollageModel::State& s = m_model->state();
    ASSERT_EQ(s.inputPaths.size(), 2);
    EXPECT_TRUE(QFileInfo(s.inputPaths[0]).fileName().startsWith(u"collage-input-"));
    EXPECT_EQ(s.liveCollage.size(), QSize(1080, 1080));
    EXPECT_TRUE(previewPixelClose(s.liveCollage.pixel(400, 700), Qt::red));

    // A drag over the slider: many values, and the preview ends at the last one.
    for (int v = 0; v <= 40; v += 2)
        m_model->setSpacing(v);
    m_model->setCornerRadius(7); // kept even
    m_model->setTemplate(CollageTemplate::Poster);
    settle();
    EXPECT_EQ(s.spacing, 40);
    EXPECT_EQ(s.cornerRadius, 8);
    EXPECT_EQ(s.liveCollage.size(), QSize(1080, 1350));
    // Column 50 lies inside the 56 pixel margin, and row 675 is the middle of 1350.
    EXPECT_TRUE(previewPixelClose(s.liveCollage.pixel(50, 675), Qt::white)) << "the poster's margin of 56";

    // Red was first and goes to the end, so blue moves to the left, at column 300, and red to the
    // right, at column 780.
    m_model->moveToBack(0);
    settle();
    EXPECT_TRUE(previewPixelClose(s.liveCollage.pixel(300, 675), Qt::blue));
    m_model->render();
    m_model->render(); // ignored while the first runs
    settle();
    ASSERT_EQ(outputs().size(), 1);
    const QImage collage(*s.resultPath);
    EXPECT_EQ(collage.size(), QSize(1080, 1350));
    EXPECT_TRUE(previewPixelClose(collage.pixel(300, 675), Qt::blue));
    EXPECT_TRUE(previewPixelClose(collage.pixel(780, 675), Qt::red));
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first()->toolID(), u"collage");
    EXPECT_EQ(reviewCount(), 1);

    // Options after a run keep the card; a new pick clears it.
    m_model->setSpacing(4);
    EXPECT_TRUE(s.resultPath);
    m_model->load({scriptedItem(pictureBytes(50, 50))});
    settle();
    EXPECT_FALSE(s.resultPath);
}

TEST_F(CollageModelTest, UnusablePicksAreLeftOutAndReported)
{
    m_model->load({scriptedItem(pictureBytes(60, 60)), scriptedItem("no picture"), scriptedItem({}),
                   scriptedItem(pictureBytes(60, 60)), scriptedItem(pictureBytes(60, 60))});
    settle();
    EXPECT_EQ(m_model->state().inputPaths.size(), 3);
    EXPECT_EQ(m_model->state().previews.size(), 3);
    // Five were picked and three could be used; the text and the empty item are the two left out.
    EXPECT_EQ(m_model->state().importFeedback, (MediaImportFeedback{5, 3}));
    EXPECT_EQ(QDir(m_model->workingFolderPath()).entryList(QDir::Files).size(), 3) << "refused copies are removed";

    m_model->load({scriptedItem("no picture")});
    settle();
    // A new pick replaces the old pictures even when none of it is usable, so the three from
    // before are gone too.
    EXPECT_TRUE(m_model->state().inputPaths.isEmpty());
    EXPECT_EQ(m_model->state().error, ProcessingError::mediaNotAvailable());
}

} // namespace
