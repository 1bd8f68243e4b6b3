/*
 * Builds the real gallery page over the desktop catalogue and checks it through its child widgets:
 * badges, selection, search, column layout and screenshots. Widgets are found by object name, so
 * those names are part of what the tests rely on. Tests that read visibility or geometry call
 * showAt first, since a widget in a window that was never shown is not visible and may not be laid
 * out. Ids of pressed cards gather in the Gallery that owns the view.
 */
#include "Features/Home/ToolGalleryView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ToolDescriptor.h"
#include "Features/Home/ToolCard.h"
#include "Features/Home/ToolGalleryFilter.h"
#include "Core/Services/SettingsStore.h"
#include "Support/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

const QSet<QString> kNewToolIDs{QStringLiteral("video-to-gif"), QStringLiteral("disk-duplicate-finder"),
                                QStringLiteral("text-diff"), QStringLiteral("app-icon-generator")};

struct Gallery {
    std::unique_ptr<ToolGalleryView> view;
    QStringList selected;
};

// The callback keeps a plain pointer to the Gallery, so the Gallery lives on the heap: returning
// the unique_ptr moves ownership but not the address. Keep it alive for as long as the view can
// report a selection.
std::unique_ptr<Gallery> allToolsGallery(const QString& searchText = {})
{
    auto gallery = std::make_unique<Gallery>();
    const QList<ToolDefinition>& tools = ToolDefinition::desktopRelease();
    gallery->view = std::make_unique<ToolGalleryView>(
        AppLocalization::string(QStringLiteral("mac.all-tools")),
        AppLocalization::format(QStringLiteral("mac.all-tools.subtitle"), {tools.size()}),
        QStringLiteral("square.grid.2x2.fill"), AppTheme::iconGradient(QStringLiteral("all-tools"), std::nullopt),
        tools, searchText, [g = gallery.get()](const QString& id) { g->selected << id; }, kNewToolIDs);
    return gallery;
}

void showAt(QWidget* widget, int width, int height)
{
    widget->resize(width, height);
    widget->show();
    // Lets pending layout and show events run, so positions read afterwards belong to the new
    // size.
    QApplication::processEvents();
}

// The cards on screen, in reading order.
QList<ToolCard*> visibleCards(ToolGalleryView* view)
{
    QList<ToolCard*> cards;
    for (ToolCard* card : view->findChildren<ToolCard*>())
        if (card->isVisible())
            cards << card;
    // findChildren gives no promise of screen order, so cards are sorted by row, then by column:
    // (284, 0) comes before (0, 300). Positions are relative to the parent, so this needs all
    // cards to share one.
    std::sort(cards.begin(), cards.end(),
              [](ToolCard* a, ToolCard* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    return cards;
}

QStringList ids(const QList<ToolCard*>& cards)
{
    QStringList out;
    for (ToolCard* card : cards)
        out << card->tool().id;
    return out;
}

} // namespace

TEST(ToolGalleryView, NewBadgeMarksExactlyTheNewTools)
{
    auto gallery = allToolsGallery();
    const QList<ToolCard*> cards = gallery->view->findChildren<ToolCard*>();
    ASSERT_EQ(cards.size(), ToolDefinition::desktopRelease().size());
    for (ToolCard* card : cards) {
        const QString id = card->tool().id;
        EXPECT_EQ(card->objectName(), QStringLiteral("tool-card-") + id);
        // findChild gives null when there is no such label, so a label that exists but is hidden
        // would fail the checks for absence too.
        auto* badge = card->findChild<QLabel*>(QStringLiteral("tool-card-new-badge"));
        auto* category = card->findChild<QLabel*>(QStringLiteral("tool-card-category"));
        if (kNewToolIDs.contains(id)) {
            ASSERT_TRUE(badge) << id.toStdString();
            EXPECT_EQ(badge->text(), AppLocalization::string(QStringLiteral("mac.tag.new")));
            EXPECT_FALSE(category) << id.toStdString();
        } else {
            EXPECT_FALSE(badge) << id.toStdString();
            ASSERT_TRUE(category) << id.toStdString();
            EXPECT_EQ(category->text(), ToolCategories::title(card->tool().category));
        }
    }
}

TEST(ToolGalleryView, PressingACardSelectsItsToolOnce)
{
    enum class Press { Click, Return, Space, ClickInShadow };
    const struct {
        Press press;
        QStringList expected;
    } cases[] = {
        {Press::Click, {"pdf-compress"}},
        {Press::Return, {"pdf-compress"}},
        {Press::Space, {"pdf-compress"}},
        {Press::ClickInShadow, {}}, // the margin drawn for the shadow is not the card
    };
    for (const auto& c : cases) {
        // A new gallery per case keeps selected empty at the start. Comparing the whole list also
        // catches a press that reports its tool twice.
        auto gallery = allToolsGallery();
        showAt(gallery->view.get(), 1000, 700);
        auto* card = gallery->view->findChild<ToolCard*>(QStringLiteral("tool-card-pdf-compress"));
        ASSERT_TRUE(card);
        switch (c.press) {
        case Press::Click:
            QTest::mouseClick(card, Qt::LeftButton);
            break;
        case Press::Return:
            card->setFocus(Qt::TabFocusReason);
            QTest::keyClick(card, Qt::Key_Return);
            break;
        case Press::Space:
            card->setFocus(Qt::TabFocusReason);
            QTest::keyClick(card, Qt::Key_Space);
            break;
        case Press::ClickInShadow:
            // Three pixels above the widget's bottom edge, halfway across: inside the widget but
            // outside the drawn card. The plain click above hits the centre.
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 3));
            break;
        }
        EXPECT_EQ(gallery->selected, c.expected) << int(c.press);
    }
}

TEST(ToolGalleryView, SearchTextFiltersInPlace)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    auto gallery = allToolsGallery();
    ToolGalleryView* view = gallery->view.get();
    showAt(view, 1000, 700);
    auto* count = view->findChild<QLabel*>(QStringLiteral("tool-gallery-count"));
    auto* empty = view->findChild<QWidget*>(QStringLiteral("tool-gallery-empty"));
    ASSERT_TRUE(count && empty);
    const QList<ToolDefinition>& tools = ToolDefinition::desktopRelease();

    // Named so that it outlives the loop: steps keeps only the pointer from constData().
    const QByteArray everyTool = QByteArray("(") + QByteArray::number(ToolDescriptors::count(ToolList::Desktop)) + ")";
    const struct {
        const char* search;
        const char* count; // nullptr: hidden
    } steps[] = {
        {"", nullptr}, {"pdf", "(7)"}, {"PDF ", "(7)"}, {"   ", everyTool.constData()}, {"zzzz", "(0)"}, {"", nullptr},
    };
    for (const auto& step : steps) {
        view->setSearchText(QString::fromUtf8(step.search));
        QApplication::processEvents();
        // The expected cards come from the filter itself, so this checks that the view follows it;
        // the fixed counts in steps guard the number found. The last step, empty after "zzzz",
        // checks that the cards come back.
        QStringList expected;
        for (const ToolDefinition& t : ToolGalleryFilter::filteredTools(tools, view->searchText()))
            expected << t.id;
        EXPECT_EQ(ids(visibleCards(view)), expected) << step.search;
        EXPECT_EQ(count->isVisible(), step.count != nullptr) << step.search;
        if (step.count) {
            EXPECT_EQ(count->text(), QString::fromUtf8(step.count)) << step.search;
        }
        EXPECT_EQ(empty->isVisible(), expected.isEmpty()) << step.search;
    }
}

TEST(ToolGalleryView, ColumnsFollowTheWidth)
{
    // Page widths away from the column limits, so a scroll bar's width does not matter.
    const struct {
        int width;
        int columns;
    } cases[] = {{340, 1}, {500, 1}, {580, 1}, {640, 2}, {860, 2}, {920, 3}, {1000, 3}, {1200, 4}, {1500, 5}};
    // One gallery goes through all the widths, so the columns must be laid out again on each
    // resize.
    auto gallery = allToolsGallery();
    ToolGalleryView* view = gallery->view.get();
    for (const auto& c : cases) {
        showAt(view, c.width, 700);
        const QList<ToolCard*> cards = visibleCards(view);
        std::set<int> lefts;
        for (ToolCard* card : cards) {
            // cardRect() is in the card's own coordinates; moving it by pos() makes cards
            // comparable. The set keeps each left edge once, in ascending order, so its size is
            // the number of columns as long as the rows line up.
            const QRect r = card->cardRect().translated(card->pos());
            lefts.insert(r.left());
            EXPECT_LE(r.width(), 400) << c.width;
            // The limit is 338, so every width listed above is checked; a narrower page could not
            // give a card its 270. The same numbers fit the column cases: 640 - 68 = 572 holds two
            // cards and a gap, 2 * 270 + 14 = 554, while 580 - 68 = 512 does not.
            if (c.width >= 270 + 48 + 20) {
                EXPECT_GE(r.width(), 270) << c.width;
            }
        }
        EXPECT_EQ(view->columnCount(), c.columns) << c.width;
        EXPECT_EQ(int(lefts.size()), c.columns) << c.width;
        // Columns are 14 apart.
        if (lefts.size() > 1) {
            const QRect first = cards.at(0)->cardRect().translated(cards.at(0)->pos());
            // QRect::right() is left + width - 1, hence the extra 1. A card at 24 that is 300 wide
            // has right 323; with the next at 338, the gap is 338 - 323 - 1 = 14.
            EXPECT_EQ(*std::next(lefts.begin()) - first.right() - 1, 14) << c.width;
        }
    }
}

TEST(ToolGalleryView, Screenshots)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    auto gallery = allToolsGallery();
    showAt(gallery->view.get(), 1000, 700);
    // Only a non-empty result is required; the picture is not compared with an earlier one.
    EXPECT_FALSE(saveScreenshot(gallery->view.get(), QStringLiteral("tool-gallery-all")).isEmpty());
    gallery->view->setSearchText(QStringLiteral("pdf"));
    EXPECT_FALSE(saveScreenshot(gallery->view.get(), QStringLiteral("tool-gallery-pdf")).isEmpty());
}
