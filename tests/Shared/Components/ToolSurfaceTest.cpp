#include "Shared/Components/ToolSurface.h"
#include "Shared/AppFont.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Support/Screenshot.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// A grey page holding one card made by `make`, laid out at a fixed size.
struct Page {
    QWidget widget;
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
    EXPECT_EQ(teal.render(), red.render());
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

    EXPECT_EQ(label->geometry(), card->rect().adjusted(16, 16, -16, -16));
    // White inside the card, a faint darker line on its edge, the grey page outside.
    const QPoint inside = card->geometry().topLeft() + QPoint(8, card->height() / 2);
    const QPoint edge = card->geometry().topLeft() + QPoint(0, card->height() / 2);
    EXPECT_EQ(image.pixelColor(inside), QColor(Qt::white));
    EXPECT_LT(image.pixelColor(edge).red(), 242);
    EXPECT_GT(image.pixelColor(edge).red(), 200);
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
    EXPECT_EQ(edge.red(), 0) << "the content reaches the edge";
    EXPECT_LT(edge.blue(), 250) << "and the outline is drawn over it";
    EXPECT_EQ(image.pixelColor(box.left() + 2, box.center().y()), QColor(0, 0, 255));
}
