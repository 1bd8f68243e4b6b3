/*
 * Tests the grid screen's model without widgets, from loading a picked photo to the tiles, history
 * records and review count that one run leaves behind. Each test calls load() or process() and
 * then settle(), because both finish later. The preview geometry is pure arithmetic and is tested
 * apart from the fixture.
 */
#include "Features/Enhancement/Composition/GridSliceModel.h"

#include "CompositionTestFixture.h"
#include "Core/Localization/AppLocalization.h"
#include "Support/RealWait.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTest>

namespace {

class GridSliceModelTest : public CompositionTestFixture {
protected:
    void SetUp() override
    {
        // The base must run first, since the picker and the history used on the next line are
        // created there.
        CompositionTestFixture::SetUp();
        m_model = std::make_unique<GridSliceModel>(m_picker, environment<GridSliceModel::Environment>());
    }
    void settle()
    {
        // Waiting for both flags lets the same helper follow a load or a run.
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isLoading && !m_model->state().isProcessing; }));
    }
    // As a member of the derived class it is destroyed before the base's history and folder, which
    // its environment points to.
    std::unique_ptr<GridSliceModel> m_model;
};

TEST(GridPreviewGeometryTest, LinesAndBadgesDivideThePhotoArea)
{
    // Tiles are 100 wide and high, so the first vertical line is at 10 + 100 = 110. The three
    // vertical lines come before the horizontal ones, which begin at index 3.
    const GridPreviewGeometry g = GridPreviewGeometry::make(QRectF(10, 20, 400, 400), 4, 4);
    ASSERT_EQ(g.cutLines.size(), 6);
    EXPECT_EQ(g.cutLines[0], QLineF(110, 20, 110, 420));
    EXPECT_EQ(g.cutLines[3], QLineF(10, 120, 410, 120));
    ASSERT_EQ(g.badgeCentres.size(), 16);
    // Badges run along the rows: number 1 is centred at 10 + 150 = 160 across, and number 4 starts
    // the second row.
    EXPECT_EQ(g.badgeCentres[1], QPointF(160, 70));
    EXPECT_EQ(g.badgeCentres[4], QPointF(60, 170));
    EXPECT_EQ(g.badgeFontSize, 16);

    const GridPreviewGeometry pair = GridPreviewGeometry::make(QRectF(0, 0, 60, 40), 2, 1);
    EXPECT_EQ(pair.cutLines, (QList<QLineF>{QLineF(30, 0, 30, 40)})) << "one row: vertical lines only";
    EXPECT_DOUBLE_EQ(pair.badgeFontSize, 10.5);
    EXPECT_TRUE(GridPreviewGeometry::make(QRectF(0, 0, 0, 40), 3, 3).badgeCentres.isEmpty());
}

TEST_F(GridSliceModelTest, PresetsFallBackToThreeByThree)
{
    EXPECT_EQ(m_model->state().gridName, u"9 格 (3×3)");
    EXPECT_TRUE(m_model->state().cropToSquare);
    m_model->setGridName(QStringLiteral("16 格 (4×4)"));
    EXPECT_EQ(m_model->currentGrid(), std::make_pair(4, 4));
    // Names are matched exactly, and one that matches no preset falls back to 3 × 3.
    m_model->setGridName(QStringLiteral("16 格 (4x4)")); // not the multiplication sign
    EXPECT_EQ(m_model->currentGrid(), std::make_pair(3, 3));
}

TEST_F(GridSliceModelTest, SixTilesMakeSixRecordsWithOneTimeAndOneReviewCount)
{
    m_model->load(scriptedItem(pictureBytes(600, 400)));
    settle();
    ASSERT_TRUE(m_model->state().inputPath);
    EXPECT_TRUE(QFileInfo(*m_model->state().inputPath).fileName().startsWith(u"grid-input-"));
    m_model->setGridName(QStringLiteral("6 格 (3×2)"));
    // Without the crop each tile is 600 / 3 by 400 / 2, or 200 × 200. The default square crop
    // would leave 400 / 3 = 133 pixels of width.
    m_model->setCropToSquare(false);
    m_model->process();
    m_model->process(); // ignored while running
    settle();
    const QStringList tiles = m_model->state().outputs;
    ASSERT_EQ(tiles.size(), 6);
    EXPECT_EQ(outputs().size(), 6);
    EXPECT_EQ(QImageReader(tiles[0]).size(), QSize(200, 200));
    const QList<ProcessedItemPtr> recorded = records();
    ASSERT_EQ(recorded.size(), 6);
    for (const ProcessedItemPtr& item : recorded) {
        EXPECT_EQ(item->toolID(), u"grid-slice");
        EXPECT_EQ(item->createdAt(), recorded.first()->createdAt());
    }
    // The run counts once, however many tiles it writes.
    EXPECT_EQ(reviewCount(), 1);
    EXPECT_EQ(m_model->resultTitle(), AppLocalization::format(QStringLiteral("grid-slice.result-count.format"), {6}));

    // A preset change keeps the tiles; a new photo clears them; a photo that cannot be read keeps all.
    m_model->setGridName(QStringLiteral("2 格 (2×1)"));
    EXPECT_EQ(m_model->state().outputs.size(), 6);
    // The path is copied because the state is about to change, and the old file is looked for at
    // the end.
    const QString before = *m_model->state().inputPath;
    m_model->load(scriptedItem("not a picture"));
    settle();
    EXPECT_EQ(m_model->state().error, ProcessingError::mediaNotAvailable());
    EXPECT_EQ(*m_model->state().inputPath, before);
    EXPECT_EQ(m_model->state().outputs.size(), 6);
    m_model->dismissError();
    m_model->load(scriptedItem(pictureBytes(90, 90)));
    settle();
    EXPECT_TRUE(m_model->state().outputs.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(before)) << "the replaced copy goes";
}

TEST_F(GridSliceModelTest, TilesTooSmallFailAndKeepTheEarlierResult)
{
    // Two pixels shared by three columns give 2 / 3 = 0, so no tile can be cut, and neither a file
    // nor a record may appear.
    m_model->load(scriptedItem(pictureBytes(2, 40)));
    settle();
    m_model->setCropToSquare(false);
    m_model->setGridName(QStringLiteral("3 格 (3×1)"));
    m_model->process();
    settle();
    EXPECT_EQ(m_model->state().error, ProcessingError::invalidImageDimensions());
    EXPECT_TRUE(m_model->state().outputs.isEmpty());
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_TRUE(records().isEmpty());
}

} // namespace
