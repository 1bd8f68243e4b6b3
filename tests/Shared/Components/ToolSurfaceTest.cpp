/*
 * Checks the card surface by its pixels, its geometry and its repaints. A small page with a known
 * grey background holds the widgets; most tests fill its layout, draw it to an image and sample
 * single points for white, grey or the outline. Two tests need a real exposed window instead, one
 * to count paint events and one to read what the screen still shows after the surface moves or
 * hides. In each test the surface is applied before the page is shown, and geometry is read only
 * after that.
 */
#include "Shared/Components/ToolSurface.h"
#include "Shared/AppFont.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Support/PaintCounter.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// A grey page holding one card made by `make`, laid out at a fixed size.
struct Page {
    QWidget widget;
    // The layout is built on `widget`, so it must stay declared after it: members are initialised
    // in declaration order. The widget then owns the layout.
    QVBoxLayout* layout = new QVBoxLayout(&widget);
    Page()
    {
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, QColor(242, 242, 247));
        widget.setPalette(palette);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(20);
        widget.resize(420, 300);
    }
    QImage render()
    {
        // Showing the page lets the layout settle, so tests may read child geometry once render()
        // returns. They use widget coordinates as image positions, which agree at a device pixel
        // ratio of 1.
        widget.show();
        return widget.grab().toImage();
    }
};

QLabel* content(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(AppFont::font(14));
    label->setWordWrap(true);
    return label;
}
} // namespace

TEST(ToolSurface, EveryTintDrawsTheSameSurface)
{
    Page teal;
    Page red;
    teal.layout->addWidget(new ToolSurfaceCard(QColor(0, 170, 160), content(QStringLiteral("Options"))));
    red.layout->addWidget(new ToolSurfaceCard(Qt::red, content(QStringLiteral("Options"))));
    auto* tealPlain = content(QStringLiteral("Plain"));
    auto* redPlain = content(QStringLiteral("Plain"));
    ToolSurface::apply(tealPlain, QColor(0, 170, 160));
    ToolSurface::apply(redPlain, Qt::red);
    teal.layout->addWidget(tealPlain);
    red.layout->addWidget(redPlain);
    // Both pages carry the same texts in the same layout, so the tint is the only difference that
    // could change a pixel.
    EXPECT_EQ(teal.render(), red.render());
    // The tint is still stored on the widget and can be read back, although it does not alter the
    // drawing.
    EXPECT_EQ(ToolSurface::tint(redPlain), QColor(Qt::red));
}

TEST(ToolSurface, CardPadsContentBy16AndPaintsAWhiteOutlinedSurface)
{
    Page page;
    auto* label = content(QStringLiteral("Files are processed on this computer. Nothing is uploaded."));
    auto* card = new ToolSurfaceCard(QColor(0, 170, 160), label);
    page.layout->addWidget(card);
    auto* plain = content(QStringLiteral("A surface without padding"));
    ToolSurface::apply(plain, QColor(0, 170, 160));
    page.layout->addWidget(plain);
    page.layout->addStretch();
    const QImage image = page.render();
    saveScreenshot(&page.widget, QStringLiteral("tool-surface-card"));

    // The label's geometry is relative to its parent, so it is compared with the card's rect(),
    // which starts at 0,0, and not with the card's place on the page.
    EXPECT_EQ(label->geometry(), card->rect().adjusted(16, 16, -16, -16));
    // White inside the card, a faint darker line on its edge, the grey page outside.
    const QPoint inside = card->geometry().topLeft() + QPoint(8, card->height() / 2);
    // The inside point lies 8 px in, within the 16 px padding and so clear of the text; this one
    // is the card's leftmost column.
    const QPoint edge = card->geometry().topLeft() + QPoint(0, card->height() / 2);
    EXPECT_EQ(image.pixelColor(inside), QColor(Qt::white));
    // The two bounds together mean faint: darker than the page's 242, yet above 200.
    EXPECT_LT(image.pixelColor(edge).red(), 242);
    EXPECT_GT(image.pixelColor(edge).red(), 200);
    // This surface has no padding, so its text starts at the left. The sample is taken 4 px from
    // the right end, which the short text does not reach.
    const QPoint plainInside = plain->geometry().topLeft() + QPoint(plain->width() - 4, plain->height() / 2);
    EXPECT_EQ(image.pixelColor(plainInside), QColor(Qt::white));
}

// Content that reaches the surface's edge still shows the outline over it.
TEST(ToolSurface, OutlineStaysVisibleOverEdgeToEdgeContent)
{
    Page page;
    auto* surface = new QWidget;
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* filler = new QWidget;
    filler->setAutoFillBackground(true);
    QPalette palette = filler->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    filler->setPalette(palette);
    filler->setFixedHeight(120);
    layout->addWidget(filler);
    ToolSurface::apply(surface, QColor(0, 170, 160));
    page.layout->addWidget(surface);
    page.layout->addStretch();
    const QImage image = page.render();

    const QRect box = surface->geometry();
    const QColor edge = image.pixelColor(box.left(), box.center().y());
    // The filler has no red, while white or the grey page would give 242 or more here.
    EXPECT_EQ(edge.red(), 0) << "the content reaches the edge";
    EXPECT_LT(edge.blue(), 250) << "and the outline is drawn over it";
    // Two pixels further in the filler's blue is unchanged, so the outline covers only the very
    // edge.
    EXPECT_EQ(image.pixelColor(box.left() + 2, box.center().y()), QColor(0, 0, 255));
}

// A figure that changes inside a surface repaints itself, not every other widget of the surface
// (a card re-rendered whole on each change cost the monitor page a tenth of a core).
TEST(ToolSurface, ChangedLabelRepaintsOnlyItself)
{
    Page page;
    auto* card = new QWidget;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* figure = content(QStringLiteral("12 %"));
    auto* neighbour = content(QStringLiteral("Processor"));
    layout->addWidget(neighbour);
    layout->addWidget(figure);
    ToolSurface::apply(card, QColor(0, 170, 160));
    page.layout->addWidget(card);
    page.layout->addStretch();
    page.widget.show();
    // The first paints must be over before counting starts, or they would be counted as the
    // neighbour's repaints.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.widget, RealWait::ceilingMs));
    QCoreApplication::processEvents();

    // A graphics effect renders a widget together with its children, so one changed label would
    // redraw the whole card.
    EXPECT_EQ(card->graphicsEffect(), nullptr);
    PaintCounter counter;
    counter.watch(neighbour);
    figure->setText(QStringLiteral("13 %"));
    figure->repaint();
    // repaint() has already drawn the figure; this delivers updates still queued, so a late paint
    // of the neighbour is counted as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints(neighbour), 0);
}

// The shadow reaches below the surface, and goes with it when the surface is hidden or moves.
TEST(ToolSurface, ShadowFollowsTheSurface)
{
    Page page;
    page.widget.resize(300, 300);
    page.layout->setContentsMargins(0, 0, 0, 0);
    // The card is a plain child outside the layout, so the test can place and move it by hand.
    auto* card = new QWidget(&page.widget);
    ToolSurface::apply(card, QColor(0, 170, 160));
    card->setGeometry(40, 40, 200, 100);
    const QColor grey(242, 242, 247);
    page.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.widget, RealWait::ceilingMs));
    // What the window shows, stale pixels included: a grab would paint everything afresh.
    const auto shown = [&page] {
        // Pending moves, hides and repaints must reach the window before the screen is read.
        QCoreApplication::processEvents();
        return page.widget.screen()->grabWindow(page.widget.winId()).toImage();
    };
    QImage image = shown();
    // The card covers y 40 to 139, so y 143 lies 4 px below its last row, where only the shadow
    // can darken the page.
    const QPoint below(140, 143);
    EXPECT_EQ(image.pixelColor(140, 90), QColor(Qt::white));
    EXPECT_LT(image.pixelColor(below).red(), grey.red()) << "shadow under the bottom edge";

    // The card now covers y 160 to 259, which puts the old shadow point 17 px above it.
    card->move(40, 160);
    image = shown();
    EXPECT_EQ(image.pixelColor(below), grey) << "no shadow left where the surface was";
    EXPECT_EQ(image.pixelColor(140, 210), QColor(Qt::white));

    card->hide();
    image = shown();
    // y 263 is again 4 px below the last row, so a shadow that outlived its hidden surface would
    // show here.
    EXPECT_EQ(image.pixelColor(140, 263), grey);
    EXPECT_EQ(image.pixelColor(140, 210), grey);
}
