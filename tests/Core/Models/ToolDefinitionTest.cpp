/*
 * Checks the tool lists and the descriptor table against each other: ids, places, categories,
 * symbols and artwork. Most expected sizes come from ToolDescriptors::count and listedCount, so
 * adding a row does not break them, while chosen ids, positions and orders are spelled out so that
 * a moved or refiled row shows up. The first tests read the desktop, older and window lists and
 * the lookup by id; the later ones read the rows themselves and the check of screen ids against
 * those rows. The tests only read the lists and rows, so they can run in any order.
 */
#include "Core/Models/ToolDefinition.h"
#include "Core/Models/ToolDescriptor.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {
int countIn(const QList<ToolDefinition>& list, ToolCategory c)
{
    // The cast narrows the iterator difference type to int, so the result compares with
    // ToolDescriptors::count without a signedness or width mismatch.
    return int(std::count_if(list.begin(), list.end(), [c](const ToolDefinition& t) { return t.category == c; }));
}
} // namespace

TEST(ToolCatalogue, DesktopListHasTheTablesToolsInFourCategories)
{
    const auto& desktop = ToolDefinition::desktopRelease();
    // ASSERT rather than EXPECT: a wrong size ends the test before first(), last() and at(35)
    // index into the list.
    ASSERT_EQ(desktop.size(), ToolDescriptors::count(ToolList::Desktop));
    EXPECT_EQ(desktop.first().id, u"scan-ocr");
    EXPECT_EQ(desktop.last().id, u"mac-system-tweaks");
    for (ToolCategory c : ToolCategories::allCases())
        EXPECT_EQ(countIn(desktop, c), ToolDescriptors::count(ToolList::Desktop, c))
            << ToolCategories::id(c).toStdString();
    // Pins one place in the middle, the 36th entry. Inserting or removing a desktop tool before it
    // shifts the index, and this number must then be changed along with the table.
    EXPECT_EQ(desktop.at(35).id, u"mac-junk-cleaner");
}

TEST(ToolCatalogue, OlderListHasTheTablesTools)
{
    const auto& first = ToolDefinition::firstRelease();
    ASSERT_EQ(first.size(), ToolDescriptors::count(ToolList::Older));
    EXPECT_EQ(first.first().id, u"scan-ocr");
    EXPECT_EQ(first.last().id, u"large-file-discovery");
}

TEST(ToolCatalogue, EntriesFollowTheKeyPatternAndIdsAreUnique)
{
    // The list holds pointers, so neither catalogue is copied. The id set is created anew for each
    // list because a tool may stand in both, as scan-ocr does; only a repeat within one list is an
    // error.
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()}) {
        QSet<QString> ids;
        for (const ToolDefinition& t : *list) {
            EXPECT_FALSE(ids.contains(t.id)) << t.id.toStdString();
            ids.insert(t.id);
            // Both translation keys must be derivable from the id alone: scan-ocr gives
            // tool.scan-ocr.title and tool.scan-ocr.subtitle.
            EXPECT_EQ(t.titleKey, QStringLiteral("tool.") + t.id + QStringLiteral(".title"));
            EXPECT_EQ(t.subtitleKey, QStringLiteral("tool.") + t.id + QStringLiteral(".subtitle"));
            EXPECT_TRUE(t.isAvailable);
            EXPECT_GE(t.artwork.index, 0);
            // The index counts cells of the artwork sheet from zero, so a sheet of 3 by 3 allows 0
            // to 8.
            EXPECT_LT(t.artwork.index, t.artwork.columns * t.artwork.rows) << t.id.toStdString();
        }
    }
    // An id found in both lists enters this set once, so its size is the number of distinct tools,
    // not the sum of the two list sizes. listedCount has to count the same way.
    QSet<QString> all;
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& t : *list)
            all.insert(t.id);
    EXPECT_EQ(all.size(), ToolDescriptors::listedCount());
}

// The window's list: the desktop list, then the older list's own tools as their screens exist,
// each in its older category and with its art.
TEST(ToolCatalogue, WindowListAddsOlderToolsOnceTheirScreensExist)
{
    // Six ids are reported as built but five rows are expected to be added: pdf-compress must not
    // turn up in the added part. The set has no order of its own, so the order checked below comes
    // from the catalogue.
    const QSet<QString> built{QStringLiteral("image-enhance"),          QStringLiteral("zip-tool"),
                              QStringLiteral("blur-photo-review"),      QStringLiteral("burst-photo-review"),
                              QStringLiteral("photo-library-overview"), QStringLiteral("pdf-compress")};
    const QList<ToolDefinition> listed =
        ToolDefinition::windowCatalogue([&built](const QString& id) { return built.contains(id); });
    const int desktop = int(ToolDefinition::desktopRelease().size());
    ASSERT_EQ(listed.size(), desktop + 5);
    // The desktop part has to come first and unchanged, as everything below finds the added tools
    // by offset from its size.
    EXPECT_EQ(listed.mid(0, desktop), ToolDefinition::desktopRelease());
    QStringList added;
    for (const ToolDefinition& t : listed.mid(desktop))
        added << t.id;
    EXPECT_EQ(added, (QStringList{QStringLiteral("image-enhance"), QStringLiteral("photo-library-overview"),
                                  QStringLiteral("blur-photo-review"), QStringLiteral("burst-photo-review"),
                                  QStringLiteral("zip-tool")}));
    // The index counts from the first added tool, not from the start of the window list. The last
    // number of each artwork is the cell: index 4 is zip-tool, which uses cell 5 of a 3 by 3
    // sheet.
    const struct {
        int index;
        ToolCategory category;
        ToolArtwork artwork;
    } cases[] = {{0, ToolCategory::Enhancement, {QStringLiteral("ToolArtImageSuite"), 3, 3, 0}},
                 {1, ToolCategory::Organization, {QStringLiteral("ToolArtLibraryFileSuite"), 3, 3, 3}},
                 {2, ToolCategory::Organization, {QStringLiteral("ToolArtAlbumReviewSuite"), 2, 1, 0}},
                 {3, ToolCategory::Organization, {QStringLiteral("ToolArtAlbumReviewSuite"), 2, 1, 1}},
                 {4, ToolCategory::Conversion, {QStringLiteral("ToolArtLibraryFileSuite"), 3, 3, 5}}};
    for (const auto& c : cases) {
        EXPECT_EQ(listed.at(desktop + c.index).category, c.category) << c.index;
        EXPECT_EQ(listed.at(desktop + c.index).artwork, c.artwork) << c.index;
    }
    // Each category counts the desktop list's tools and the added ones filed under it.
    const QList<ToolDefinition> addedTools = listed.mid(desktop);
    // With the five added tools above, Enhancement grows by one, Organization by three, Conversion
    // by one and Documents by none.
    for (ToolCategory c : ToolCategories::allCases())
        EXPECT_EQ(countIn(listed, c), ToolDescriptors::count(ToolList::Desktop, c) + countIn(addedTools, c))
            << ToolCategories::id(c).toStdString();

    // Every older-only tool joins once its screen is built, none before.
    EXPECT_EQ(ToolDefinition::windowCatalogue([](const QString&) { return true; }).size(),
              ToolDescriptors::listedCount());
    // With no screen built the result must equal the desktop list entry by entry, order included.
    EXPECT_EQ(ToolDefinition::windowCatalogue([](const QString&) { return false; }), ToolDefinition::desktopRelease());
}

TEST(ToolCatalogue, LookupPrefersTheMacList)
{
    struct Case {
        const char* id;
        bool found;
        ToolCategory category;
        const char* symbol;
    };
    // settings and recent have rows in the descriptor table but no place in a list, so the lookup
    // yields nothing for them. Image-Format shows that letter case counts. The category and symbol
    // of the rows with found set to false are not read.
    const Case cases[] = {
        {"large-file-discovery", true, ToolCategory::Organization, "internaldrive.fill"},
        {"video-to-audio", true, ToolCategory::Enhancement, "waveform.badge.plus"},
        {"collage", true, ToolCategory::Enhancement, "square.grid.2x2"},
        {"local-transfer", true, ToolCategory::Conversion, "wifi.circle"},
        {"settings", false, {}, ""},
        {"recent", false, {}, ""},
        {"", false, {}, ""},
        {"Image-Format", false, {}, ""},
    };
    for (const Case& c : cases) {
        const auto entry = ToolDefinition::lookup(QString::fromUtf8(c.id));
        // Has to stop the test on a mismatch, because the checks below dereference the entry.
        ASSERT_EQ(entry.has_value(), c.found) << c.id;
        if (c.found) {
            EXPECT_EQ(entry->category, c.category) << c.id;
            EXPECT_EQ(entry->systemImage, QString::fromUtf8(c.symbol)) << c.id;
        }
    }
    // The loop above has already asserted that collage is found, so the entry holds a value here.
    const auto collage = ToolDefinition::lookup(u"collage");
    EXPECT_EQ(collage->artwork, (ToolArtwork{QStringLiteral("ToolArtImageEditingSuite"), 3, 2, 2}));
}

TEST(ToolCategory, RawValuesKeysAndOrder)
{
    // The raw value is the Chinese text itself, so it must stay exactly as it is; the English word
    // is not accepted in its place.
    EXPECT_EQ(ToolCategories::fromRawValue(u"相册整理"), ToolCategory::Organization);
    EXPECT_EQ(ToolCategories::fromRawValue(u"organization"), std::nullopt);
    EXPECT_EQ(ToolCategories::allCases(), (QList<ToolCategory>{ToolCategory::Documents, ToolCategory::Enhancement,
                                                               ToolCategory::Organization, ToolCategory::Conversion}));
    // The keys follow no single pattern: Enhancement has the .mac suffix on its title but not on
    // its subtitle, and Organization uses the word cleanup with .mac on both. They cannot be built
    // from the category name.
    EXPECT_EQ(ToolCategories::titleKey(ToolCategory::Enhancement), u"category.enhancement.mac");
    EXPECT_EQ(ToolCategories::subtitleKey(ToolCategory::Enhancement), u"category.enhancement.subtitle");
    EXPECT_EQ(ToolCategories::titleKey(ToolCategory::Organization), u"category.cleanup.mac");
    EXPECT_EQ(ToolCategories::subtitleKey(ToolCategory::Organization), u"category.cleanup.mac.subtitle");
    EXPECT_EQ(ToolCategories::titleKey(ToolCategory::Documents), u"category.documents");
    EXPECT_EQ(ToolCategories::subtitleKey(ToolCategory::Conversion), u"category.conversion.subtitle");
}

// Each list's places are 0 … n-1, each once, so that both lists keep the order their rows give.
TEST(ToolDescriptors, EachListsPlacesAreItsOrderWithoutGapsOrTwins)
{
    for (ToolList list : {ToolList::Desktop, ToolList::Older}) {
        const int n = ToolDescriptors::count(list);
        QList<int> places;
        for (const ToolDescriptor& row : ToolDescriptors::all())
            if (row.place(list) != ToolDescriptor::kUnlisted)
                places << row.place(list);
        std::sort(places.begin(), places.end());
        // The size must match first, so that at(i) below stays within the list.
        ASSERT_EQ(places.size(), n);
        // After sorting, place i must hold i. A twin such as 0, 1, 1 fails at index 2, where 1 is
        // found, and a gap such as 0, 1, 3 fails there with 3.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(places.at(i), i) << "list " << int(list);
    }
}

TEST(ToolDescriptors, IdsAreUniqueAndTheUnlistedRowsAreTheTwoPages)
{
    QSet<QString> seen;
    QStringList pages;
    for (const ToolDescriptor& row : ToolDescriptors::all()) {
        const QString id = QString::fromLatin1(row.id);
        EXPECT_FALSE(seen.contains(id)) << row.id;
        seen.insert(id);
        // Compares addresses, so find has to return the table's own row and not an equal copy.
        EXPECT_EQ(ToolDescriptors::find(id), &row) << row.id;
        // Rows outside both lists are collected and skip the symbol and art checks, which apply to
        // listed tools.
        if (!row.isListed()) {
            pages << id;
            continue;
        }
        // Tests the pointer before the first character, so a null symbol and an empty one both
        // fail without a null being read.
        EXPECT_TRUE(row.symbol && *row.symbol) << row.id;
        EXPECT_TRUE(row.art.sheet && *row.art.sheet) << row.id;
    }
    EXPECT_EQ(pages, (QStringList{QStringLiteral("settings"), QStringLiteral("recent")}));
    EXPECT_EQ(ToolDescriptors::ids().size(), int(ToolDescriptors::all().size()));
    EXPECT_EQ(ToolDescriptors::listedCount(), int(ToolDescriptors::all().size()) - 2);
    // The match is exact: no case folding, and the trailing blank of the last id is not trimmed.
    for (const char* other : {"", "Image-Format", "all-tools", "image-format "})
        EXPECT_FALSE(ToolDescriptors::find(QString::fromLatin1(other))) << other;
}

// The two lists file two tools differently; each list keeps its own filing.
TEST(ToolDescriptors, TheOlderListKeepsItsOwnFilingOfTwoTools)
{
    // video-to-audio differs in category alone and keeps its symbol, while large-file-discovery
    // differs in both.
    const struct {
        const char* id;
        ToolCategory desktopCategory;
        const char* desktopSymbol;
        ToolCategory olderCategory;
        const char* olderSymbol;
    } cases[] = {
        {"video-to-audio", ToolCategory::Enhancement, "waveform.badge.plus", ToolCategory::Conversion,
         "waveform.badge.plus"},
        {"large-file-discovery", ToolCategory::Organization, "internaldrive.fill", ToolCategory::Conversion,
         "folder.badge.gearshape"},
    };
    const auto in = [](const QList<ToolDefinition>& list, const char* id) {
        return *std::find_if(list.begin(), list.end(),
                             [id](const ToolDefinition& t) { return t.id == QLatin1String(id); });
    };
    for (const auto& c : cases) {
        const ToolDefinition desktop = in(ToolDefinition::desktopRelease(), c.id);
        const ToolDefinition older = in(ToolDefinition::firstRelease(), c.id);
        EXPECT_EQ(desktop.category, c.desktopCategory) << c.id;
        EXPECT_EQ(desktop.systemImage, QLatin1String(c.desktopSymbol)) << c.id;
        EXPECT_EQ(older.category, c.olderCategory) << c.id;
        EXPECT_EQ(older.systemImage, QLatin1String(c.olderSymbol)) << c.id;
        // Filing may differ between the lists, but the artwork has to be the same in both.
        EXPECT_EQ(older.artwork, desktop.artwork) << c.id;
    }
    // Every other tool of both lists is filed alike in each.
    for (const ToolDefinition& older : ToolDefinition::firstRelease()) {
        // Takes begin and end from separate calls, which works because desktopRelease returns a
        // reference to one list; returning by value would make these iterators unrelated.
        const auto desktop =
            std::find_if(ToolDefinition::desktopRelease().begin(), ToolDefinition::desktopRelease().end(),
                         [&older](const ToolDefinition& t) { return t.id == older.id; });
        // A tool found only in the older list has nothing to compare with, and the two named ids
        // are the exceptions checked above. The end test also keeps the dereference below valid.
        if (desktop == ToolDefinition::desktopRelease().end() || older.id == u"video-to-audio"
            || older.id == u"large-file-discovery")
            continue;
        EXPECT_EQ(*desktop, older) << older.id.toStdString();
    }
}

TEST(ToolDescriptors, TheNewToolsAreFourOfTheDesktopList)
{
    // The order is checked too, so moving one of these four among the new ids fails the test.
    const QStringList ids = ToolDescriptors::newIds();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("video-to-gif"), QStringLiteral("disk-duplicate-finder"),
                                QStringLiteral("text-diff"), QStringLiteral("app-icon-generator")}));
    for (const QString& id : ids)
        EXPECT_NE(ToolDescriptors::find(id)->desktopPlace, ToolDescriptor::kUnlisted) << id.toStdString();
}

// A set of screen builders is checked against the rows: each row needs exactly one builder, and
// each builder a row.
TEST(ToolDescriptors, RegistrationFindsMissingUnknownAndTwiceBuiltScreens)
{
    const QStringList all = ToolDescriptors::ids();
    QStringList withoutRecent = all;
    withoutRecent.removeAll(QStringLiteral("recent"));
    QStringList caseSlip = all;
    // Swaps the id in place, so the list keeps its length but two faults arise at once:
    // image-format has lost its screen and Image-Format matches no row.
    caseSlip.replace(caseSlip.indexOf(QStringLiteral("image-format")), QStringLiteral("Image-Format"));
    QStringList reversed(all.rbegin(), all.rend());
    const struct {
        const char* name;
        QStringList built;
        QStringList problems;
    } cases[] = {
        {"every row once", all, {}},
        {"another order", reversed, {}},
        {"a row without a screen", withoutRecent, {QStringLiteral("no screen for \"recent\"")}},
        {"a screen without a row",
         all + QStringList{QStringLiteral("grid-tiles")},
         {QStringLiteral("a screen for the unknown id \"grid-tiles\"")}},
        {"a row built twice",
         all + QStringList{QStringLiteral("qr-code")},
         {QStringLiteral("two screens for \"qr-code\"")}},
        {"an id in other letter case",
         caseSlip,
         {QStringLiteral("no screen for \"image-format\""),
          QStringLiteral("a screen for the unknown id \"Image-Format\"")}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        QStringList expected = c.problems;
        // The problems of the empty case are filled in here, one line for each row in the order of
        // ids(), so the table above need not repeat every id.
        if (c.built.isEmpty())
            for (const QString& id : all)
                expected << QStringLiteral("no screen for \"%1\"").arg(id);
        // Compared as lists, so the order of the messages counts: in the letter case example the
        // row without a screen is reported before the unknown id.
        EXPECT_EQ(ToolDescriptors::registrationProblems(c.built), expected) << c.name;
    }
}
