/*
 * Checks that a tool's artwork cell is cut from its sheet and placed correctly, and that the real
 * sheets are fit to be cut that way. The first two tests paint made-up sheets of flat colours and
 * probe single pixels, so the colour found tells which cell landed there. The last test paints
 * nothing: it collects the sheets named by the two tool lists and examines their cells directly.
 */
#include "Shared/Components/ToolArtworkView.h"
#include "Core/Models/ToolDefinition.h"

#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

namespace {
// Steps the hue by 37 degrees per cell, so cell 4 has hue 148 and cell 8 has 296. Since 37 and 360
// share no factor, no hue returns before index 360.
QColor cellColor(int index)
{
    return QColor::fromHsv((index * 37) % 360, 220, 230);
}

// A sheet of 20-pixel cells, each one flat distinct colour.
QImage fixtureSheet(int columns, int rows)
{
    QImage sheet(columns * 20, rows * 20, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < columns * rows; ++i)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                sheet.setPixelColor((i % columns) * 20 + x, (i / columns) * 20 + y, cellColor(i));
    return sheet;
}

// Paints one artwork over a transparent target, so places that paintCell leaves alone can be told
// from painted ones by their alpha.
QImage paint(const QImage& sheet, const ToolArtwork& artwork, QSize size)
{
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter p(&target);
    ToolArtworkView::paintCell(p, QRectF(QPointF(), size), artwork, sheet);
    return target;
}

// Allows 3 steps per channel for scaling and rounding. Alpha is compared too, which keeps a
// transparent pixel from passing as a cell.
bool nearColor(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
           && std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
}

struct Probe {
    QPoint at;
    std::optional<int> cell; // none: transparent
};

struct Case {
    const char* name;
    int columns, rows, index;
    QSize size;
    std::vector<Probe> probes;
};
} // namespace

TEST(ToolArtworkView, DrawsTheChosenCellCentredInTheLargestSquare)
{
    // In the 120 by 72 area the square is 72 wide and spans x from 24 to 96, so a probe at x = 10
    // falls on the left neighbour and one at x = 110 on the right. Index 3 starts a row, so its
    // left side must stay transparent rather than show the end of the row above. Index 9 is one
    // past the last cell of a 3 by 3 sheet, and nothing may be painted.
    const Case cases[] = {
        {"1x1 fills the square", 1, 1, 0, {90, 90}, {{{3, 3}, 0}, {{86, 86}, 0}, {{45, 45}, 0}}},
        {"3x3 centre", 3, 3, 4, {90, 90}, {{{4, 4}, 4}, {{45, 45}, 4}, {{85, 85}, 4}}},
        {"3x3 bottom-right", 3, 3, 8, {90, 90}, {{{4, 4}, 8}, {{85, 85}, 8}}},
        {"3x2 right cell of the second row", 3, 2, 5, {60, 60}, {{{4, 4}, 5}, {{55, 55}, 5}}},
        // A wide area shows the cell 72 wide in the middle and the neighbours' edges beside it.
        {"120x72 centre cell", 3, 3, 4, {120, 72}, {{{60, 36}, 4}, {{10, 36}, 3}, {{110, 36}, 5}}},
        {"120x72 left column: nothing left of it", 3, 3, 3, {120, 72}, {{{60, 36}, 3}, {{10, 36}, {}}, {{110, 36}, 4}}},
        {"index past the last cell", 3, 3, 9, {90, 90}, {{{4, 4}, {}}, {{45, 45}, {}}, {{85, 85}, {}}}},
    };
    for (const Case& c : cases) {
        const QImage out = paint(fixtureSheet(c.columns, c.rows),
                                 ToolArtwork{QStringLiteral("fixture"), c.columns, c.rows, c.index}, c.size);
        for (const Probe& probe : c.probes) {
            const QColor got = out.pixelColor(probe.at);
            const QColor want = probe.cell ? cellColor(*probe.cell) : QColor(Qt::transparent);
            EXPECT_TRUE(nearColor(got, want))
                << c.name << " at " << probe.at.x() << "," << probe.at.y() << ": got "
                << got.name(QColor::HexArgb).toStdString() << ", want " << want.name(QColor::HexArgb).toStdString();
        }
    }
}

TEST(ToolArtworkView, SheetOfAnotherAspectIsCutEvenlyFromBothSides)
{
    // A 1 × 1 artwork whose image is three colours side by side: only the middle shows.
    QImage sheet(60, 20, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 20; ++y)
            sheet.setPixelColor(x, y, cellColor(x / 20));
    // The sheet is 60 by 20 but the artwork is one square cell, so 20 pixels go from each side and
    // the middle 20, colour 1, fill the target. The probes near the left and right edges would
    // meet colour 0 or 2 if the cut were uneven.
    const QImage out = paint(sheet, ToolArtwork{QStringLiteral("fixture"), 1, 1, 0}, {90, 90});
    for (const QPoint at : {QPoint(4, 45), QPoint(45, 45), QPoint(85, 45)})
        EXPECT_TRUE(nearColor(out.pixelColor(at), cellColor(1))) << at.x();
}

TEST(ToolArtworkView, EverySheetOfTheCatalogueHasDistinctNonEmptyCells)
{
    QMap<QString, ToolArtwork> sheets;
    // The map is keyed by image name, so tools that share a sheet leave one entry. Which tool's
    // index survives does not matter, as only the name, columns and rows are used below.
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& t : *list)
            sheets.insert(t.artwork.imageName, t.artwork);
    ASSERT_EQ(sheets.size(), 12);
    for (const ToolArtwork& a : sheets) {
        const std::string name = a.imageName.toStdString();
        // A null image stays null through the conversion, so the check on the next line still
        // catches a sheet that did not load.
        const QImage sheet = ToolArtworkView::sheet(a.imageName).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(sheet.isNull()) << name;
        // Tests for square cells without dividing: width / columns must equal height / rows. A 3
        // by 2 sheet of 600 by 400 gives 1200 on both sides.
        EXPECT_EQ(sheet.width() * a.rows, sheet.height() * a.columns) << name;
        const int side = sheet.width() / a.columns;
        QList<QImage> cells;
        for (int i = 0; i < a.columns * a.rows; ++i) {
            const QImage cell = sheet.copy((i % a.columns) * side, (i / a.columns) * side, side, side);
            QSet<QRgb> colours;
            // Reads every third pixel in both directions, about a ninth of the cell, which is
            // enough to tell a drawing from a flat area.
            for (int y = 0; y < side; y += 3)
                for (int x = 0; x < side; x += 3)
                    colours.insert(cell.pixel(x, y));
            EXPECT_GT(colours.size(), 16) << name << " cell " << i << " is empty or flat";
            // Compares with the earlier cells only, so a pair is checked once.
            for (int j = 0; j < cells.size(); ++j)
                EXPECT_NE(cells[j], cell) << name << " cells " << j << " and " << i << " are identical";
            cells << cell;
        }
    }
}
