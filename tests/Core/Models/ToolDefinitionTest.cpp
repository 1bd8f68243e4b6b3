#include "Core/Models/ToolDefinition.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {
int countIn(const QList<ToolDefinition>& list, ToolCategory c)
{
    return int(std::count_if(list.begin(), list.end(), [c](const ToolDefinition& t) { return t.category == c; }));
}
} // namespace

TEST(ToolCatalogue, DesktopListHas39ToolsInFourCategories)
{
    const auto& desktop = ToolDefinition::desktopRelease();
    ASSERT_EQ(desktop.size(), 39);
    EXPECT_EQ(desktop.first().id, u"scan-ocr");
    EXPECT_EQ(desktop.last().id, u"mac-system-tweaks");
    EXPECT_EQ(countIn(desktop, ToolCategory::Documents), 8);
    EXPECT_EQ(countIn(desktop, ToolCategory::Enhancement), 14);
    EXPECT_EQ(countIn(desktop, ToolCategory::Organization), 10);
    EXPECT_EQ(countIn(desktop, ToolCategory::Conversion), 7);
    EXPECT_EQ(desktop.at(35).id, u"mac-junk-cleaner");
}

TEST(ToolCatalogue, OlderListHas38Tools)
{
    const auto& first = ToolDefinition::firstRelease();
    ASSERT_EQ(first.size(), 38);
    EXPECT_EQ(first.first().id, u"scan-ocr");
    EXPECT_EQ(first.last().id, u"large-file-discovery");
}

TEST(ToolCatalogue, EntriesFollowTheKeyPatternAndIdsAreUnique)
{
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()}) {
        QSet<QString> ids;
        for (const ToolDefinition& t : *list) {
            EXPECT_FALSE(ids.contains(t.id)) << t.id.toStdString();
            ids.insert(t.id);
            EXPECT_EQ(t.titleKey, QStringLiteral("tool.") + t.id + QStringLiteral(".title"));
            EXPECT_EQ(t.subtitleKey, QStringLiteral("tool.") + t.id + QStringLiteral(".subtitle"));
            EXPECT_TRUE(t.isAvailable);
            EXPECT_GE(t.artwork.index, 0);
            EXPECT_LT(t.artwork.index, t.artwork.columns * t.artwork.rows) << t.id.toStdString();
        }
    }
    QSet<QString> all;
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& t : *list)
            all.insert(t.id);
    EXPECT_EQ(all.size(), 48);
}

// The window's list: the desktop list, then the older list's own tools as their screens exist,
// each in its older category and with its art.
TEST(ToolCatalogue, WindowListAddsOlderToolsOnceTheirScreensExist)
{
    const QSet<QString> built{QStringLiteral("image-enhance"), QStringLiteral("zip-tool"),
                              QStringLiteral("blur-photo-review"), QStringLiteral("burst-photo-review"),
                              QStringLiteral("photo-library-overview"), QStringLiteral("pdf-compress")};
    const QList<ToolDefinition> listed =
        ToolDefinition::windowCatalogue([&built](const QString& id) { return built.contains(id); });
    ASSERT_EQ(listed.size(), 44);
    EXPECT_EQ(listed.mid(0, 39), ToolDefinition::desktopRelease());
    QStringList added;
    for (const ToolDefinition& t : listed.mid(39))
        added << t.id;
    EXPECT_EQ(added, (QStringList{QStringLiteral("image-enhance"), QStringLiteral("photo-library-overview"),
                                  QStringLiteral("blur-photo-review"), QStringLiteral("burst-photo-review"),
                                  QStringLiteral("zip-tool")}));
    EXPECT_EQ(countIn(listed, ToolCategory::Documents), 8);
    EXPECT_EQ(countIn(listed, ToolCategory::Enhancement), 15);
    EXPECT_EQ(countIn(listed, ToolCategory::Organization), 13);
    EXPECT_EQ(countIn(listed, ToolCategory::Conversion), 8);
    const struct {
        int index;
        ToolCategory category;
        ToolArtwork artwork;
    } cases[] = {{39, ToolCategory::Enhancement, {QStringLiteral("ToolArtImageSuite"), 3, 3, 0}},
                 {40, ToolCategory::Organization, {QStringLiteral("ToolArtLibraryFileSuite"), 3, 3, 3}},
                 {41, ToolCategory::Organization, {QStringLiteral("ToolArtAlbumReviewSuite"), 2, 1, 0}},
                 {42, ToolCategory::Organization, {QStringLiteral("ToolArtAlbumReviewSuite"), 2, 1, 1}},
                 {43, ToolCategory::Conversion, {QStringLiteral("ToolArtLibraryFileSuite"), 3, 3, 5}}};
    for (const auto& c : cases) {
        EXPECT_EQ(listed.at(c.index).category, c.category) << c.index;
        EXPECT_EQ(listed.at(c.index).artwork, c.artwork) << c.index;
    }

    // Every older-only tool joins once its screen is built, none before.
    EXPECT_EQ(ToolDefinition::windowCatalogue([](const QString&) { return true; }).size(), 48);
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
        ASSERT_EQ(entry.has_value(), c.found) << c.id;
        if (c.found) {
            EXPECT_EQ(entry->category, c.category) << c.id;
            EXPECT_EQ(entry->systemImage, QString::fromUtf8(c.symbol)) << c.id;
        }
    }
    const auto collage = ToolDefinition::lookup(u"collage");
    EXPECT_EQ(collage->artwork, (ToolArtwork{QStringLiteral("ToolArtImageEditingSuite"), 3, 2, 2}));
}

TEST(ToolCategory, RawValuesKeysAndOrder)
{
    EXPECT_EQ(ToolCategories::fromRawValue(u"相册整理"), ToolCategory::Organization);
    EXPECT_EQ(ToolCategories::fromRawValue(u"organization"), std::nullopt);
    EXPECT_EQ(ToolCategories::allCases(),
              (QList<ToolCategory>{ToolCategory::Documents, ToolCategory::Enhancement, ToolCategory::Organization,
                                   ToolCategory::Conversion}));
    EXPECT_EQ(ToolCategories::titleKey(ToolCategory::Enhancement), u"category.enhancement.mac");
    EXPECT_EQ(ToolCategories::subtitleKey(ToolCategory::Enhancement), u"category.enhancement.subtitle");
    EXPECT_EQ(ToolCategories::titleKey(ToolCategory::Organization), u"category.cleanup.mac");
    EXPECT_EQ(ToolCategories::subtitleKey(ToolCategory::Organization), u"category.cleanup.mac.subtitle");
    EXPECT_EQ(ToolCategories::titleKey(ToolCategory::Documents), u"category.documents");
    EXPECT_EQ(ToolCategories::subtitleKey(ToolCategory::Conversion), u"category.conversion.subtitle");
}
