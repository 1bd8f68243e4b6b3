#include "Features/Documents/Scanner/DocumentCandidateEvaluator.h"

#include <gtest/gtest.h>

#include <limits>

namespace DocumentCandidateEvaluatorTestCases {

namespace Evaluator = DocumentCandidateEvaluator;

DocumentQuad rect(double left, double top, double right, double bottom)
{
    return {QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom)};
}

// A rectangle of the given area centred on the picture, with width ÷ height = 1.
DocumentQuad centredSquare(double area)
{
    const double half = std::sqrt(area) / 2;
    return rect(0.5 - half, 0.5 - half, 0.5 + half, 0.5 + half);
}

std::optional<DocumentQuad> document(const QList<DocumentQuad>& candidates,
                                     const std::optional<QList<DocumentQuad>>& bands = std::nullopt)
{
    return Evaluator::evaluate(candidates, bands, ScanMode::document);
}

TEST(DocumentCandidateEvaluatorTest, MeasuresOfABox)
{
    const DocumentQuad leaning{QPointF(0.1, 0.2), QPointF(0.7, 0.1), QPointF(0.8, 0.9), QPointF(0.2, 0.8)};
    const DocumentQuadBox box = Evaluator::box(leaning);
    EXPECT_DOUBLE_EQ(box.left, 0.1);
    EXPECT_DOUBLE_EQ(box.right, 0.8);
    EXPECT_DOUBLE_EQ(box.top, 0.1);
    EXPECT_DOUBLE_EQ(box.bottom, 0.9);
    EXPECT_NEAR(Evaluator::centreOffset(leaning), 0.05, 1e-12);
    EXPECT_NEAR(Evaluator::score(rect(0.25, 0.25, 0.75, 0.75)), 0.5, 1e-12);
}

TEST(DocumentCandidateEvaluatorTest, DocumentSheetsMustBeMidSizedCentredAndSquareEdged)
{
    const struct {
        const char* name;
        DocumentQuad quad;
        bool chosen;
    } cases[] = {
        {"90 % of the picture", rect(0.025, 0.025, 0.975, 0.975), false},
        {"area just above 0.85", centredSquare(0.8501), false},
        {"area just below 0.85", centredSquare(0.8499), true},
        {"area just below 0.22", centredSquare(0.2199), false},
        {"area just above 0.22", centredSquare(0.2201), true},
        {"too wide (aspect 2)", rect(0.1, 0.3, 0.9, 0.7), false},
        {"off centre by 0.3", rect(0.46, 0.46, 0.96, 0.96), false},
        // A sheet the frame cuts off lies where the camera came too close: further off the centre,
        // and smaller in the picture.
        {"cut by the frame, off centre by 0.35", rect(0.5, 0.5, 1.0, 1.0), true},
        {"cut by the frame, off centre by 0.42", rect(0.6, 0.6, 1.0, 1.0), false},
        {"cut by the frame, area 0.15",
         DocumentQuad{QPointF(0.3, 0), QPointF(0.6, 0), QPointF(0.6, 0.5), QPointF(0.3, 0.5)}, true},
        {"left edge leans 0.3 more than the right",
         DocumentQuad{QPointF(0.3, 0.2), QPointF(0.8, 0.2), QPointF(0.8, 0.8), QPointF(0.0, 0.8)}, false},
        {"a coordinate that is not a number",
         DocumentQuad{QPointF(0.2, 0.2), QPointF(0.8, std::numeric_limits<double>::quiet_NaN()), QPointF(0.8, 0.8),
                      QPointF(0.2, 0.8)},
         false},
    };
    for (const auto& c : cases) {
        const std::optional<DocumentQuad> found = document({c.quad});
        EXPECT_EQ(found.has_value(), c.chosen) << c.name;
        if (found && c.chosen) {
            EXPECT_EQ(*found, c.quad.clamped()) << c.name;
        }
    }
}

TEST(DocumentCandidateEvaluatorTest, BestScoreWinsAndTiesKeepCollectionOrder)
{
    const DocumentQuad small = centredSquare(0.3);
    const DocumentQuad large = centredSquare(0.6);
    EXPECT_EQ(document({small, large}), large);
    // The same sheet shifted left or right scores the same: the first one collected wins.
    const DocumentQuad left = rect(0.25, 0.125, 0.625, 0.875), right = rect(0.375, 0.125, 0.75, 0.875);
    ASSERT_EQ(Evaluator::score(left), Evaluator::score(right));
    EXPECT_EQ(document({left, right}), left);
    EXPECT_EQ(document({right, left}), right);
    // The result is clamped.
    const DocumentQuad spilling{QPointF(-0.02, 0.1), QPointF(0.8, 0.1), QPointF(0.8, 0.9), QPointF(-0.02, 0.9)};
    EXPECT_EQ(document({spilling}), spilling.clamped());
}

// Four wide strips, one under another, from y = 0.2 to 0.73: one sheet of text lines.
QList<DocumentQuad> stackedStrips()
{
    return {rect(0.2, 0.2, 0.8, 0.28), rect(0.2, 0.35, 0.8, 0.43), rect(0.2, 0.5, 0.8, 0.58),
            rect(0.2, 0.65, 0.8, 0.73)};
}

TEST(DocumentCandidateEvaluatorTest, StackedStripsMakeASheetWhenNoRectangleBeatsThem)
{
    const DocumentQuad sheet = rect(0.2, 0.2, 0.8, 0.73);
    EXPECT_EQ(document(stackedStrips()), sheet);
    // Only the band candidates are grouped: strips missing from them give no union.
    EXPECT_FALSE(document(stackedStrips(), QList<DocumentQuad>{}).has_value());

    // The union must win by more than 0.1 over the best rectangle.
    const double union_ = Evaluator::score(sheet);
    const struct {
        DocumentQuad rectangle;
        bool unionWins;
    } cases[] = {
        {rect(0.3, 0.25, 0.75, 0.75), true},   // scores 0.35
        {rect(0.27, 0.22, 0.75, 0.75), false}, // scores about 0.44
    };
    for (const auto& c : cases) {
        const double margin = union_ - Evaluator::score(c.rectangle);
        const QList<DocumentQuad> all = QList<DocumentQuad>{c.rectangle} + stackedStrips();
        EXPECT_EQ(document(all, all), c.unionWins ? sheet : c.rectangle) << "margin " << margin;
    }
}

TEST(DocumentCandidateEvaluatorTest, StripsGroupOnlyWhenTheyOverlapAndLieClose)
{
    // A strip far below the others (gap above 0.25) starts a group of its own; alone it is too flat
    // to be a sheet, so the upper group wins (joined, all four would have scored far better).
    const QList<DocumentQuad> strips{rect(0.225, 0.18, 0.775, 0.24), rect(0.225, 0.29, 0.775, 0.35),
                                     rect(0.225, 0.43, 0.775, 0.49), rect(0.225, 0.75, 0.775, 0.81)};
    EXPECT_EQ(document(strips), rect(0.225, 0.18, 0.775, 0.49));
    // Two strips side by side do not overlap enough to join.
    EXPECT_FALSE(document({rect(0.02, 0.3, 0.49, 0.4), rect(0.51, 0.6, 0.98, 0.7)}).has_value());
    // Strips that join into something much wider than each one are refused.
    const QList<DocumentQuad> staircase{rect(0.1, 0.25, 0.6, 0.31), rect(0.25, 0.47, 0.75, 0.53),
                                        rect(0.4, 0.69, 0.9, 0.75)};
    EXPECT_FALSE(document(staircase).has_value());
}

TEST(DocumentCandidateEvaluatorTest, PageModeWantsOnePageOfABook)
{
    const DocumentQuad spread = rect(0.125, 0.1875, 0.875, 0.8125);  // area 0.47: too large for a page
    const DocumentQuad leftPage = rect(0.125, 0.1875, 0.5, 0.8125);  // area 0.23, aspect 0.6
    const DocumentQuad rightPage = rect(0.5, 0.1875, 0.875, 0.8125); // the same score
    EXPECT_FALSE(Evaluator::evaluate({spread}, std::nullopt, ScanMode::page).has_value());
    EXPECT_EQ(Evaluator::evaluate({spread, rightPage, leftPage}, std::nullopt, ScanMode::page), rightPage);
    // A wide strip is no page (aspect above 1.3), and neither is a sliver (area below 0.1).
    EXPECT_FALSE(
        Evaluator::evaluate({rect(0.2, 0.35, 0.8, 0.65), rect(0.4, 0.4, 0.6, 0.6)}, std::nullopt, ScanMode::page));
}

TEST(DocumentCandidateEvaluatorTest, ShapesAreJudgedInThePicturesPixels)
{
    // An open A4 book across 90 % of a 3:4 portrait photo: 1.89 wide in normalised units, past a
    // sheet's 1.8, but 1.41 in the photo's pixels.
    const double h = 0.9 * 3000 / 1.4142 / 4000;
    const DocumentQuad spread = rect(0.05, 0.5 - h / 2, 0.95, 0.5 + h / 2);
    EXPECT_FALSE(Evaluator::evaluate({spread}, std::nullopt, ScanMode::document).has_value());
    EXPECT_EQ(Evaluator::evaluate({spread}, std::nullopt, ScanMode::document, QSizeF(3000, 4000)), spread);
    // One of its pages is a page (0.71 in pixels), where normalised units make it 0.94.
    const DocumentQuad page = rect(0.05, 0.5 - h / 2, 0.5, 0.5 + h / 2);
    EXPECT_EQ(Evaluator::evaluate({page}, std::nullopt, ScanMode::page, QSizeF(3000, 4000)), page);
    // A square strip of a 16:9 frame is 1.78 wide in pixels: a wide strip only there.
    const DocumentQuad strip = rect(0.2, 0.3, 0.8, 0.9);
    EXPECT_FALSE(Evaluator::evaluate({strip}, std::nullopt, ScanMode::page, QSizeF(1920, 1080)).has_value());
    EXPECT_TRUE(Evaluator::evaluate({strip}, std::nullopt, ScanMode::page).has_value());
}

} // namespace DocumentCandidateEvaluatorTestCases
