/*
 * Runs the gallery's search filter and its count text, first on four made-up tools and then on the
 * real catalogue. The made-up tools place each search word in a known title, subtitle or category,
 * so the expected ids can be written out by hand. The catalogue test checks properties instead of
 * exact results. Both set the interface language first, because category titles are searched as
 * that language shows them.
 */
#include "Features/Home/ToolGalleryFilter.h"

#include "Core/Services/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

// Keys missing from the string tables read as themselves, so these tools carry their own
// texts; category titles come from the real tables.
ToolDefinition tool(const char* id, const char* title, const char* subtitle, ToolCategory category)
{
    ToolDefinition t;
    t.id = QString::fromUtf8(id);
    t.titleKey = QString::fromUtf8(title);
    t.subtitleKey = QString::fromUtf8(subtitle);
    t.category = category;
    return t;
}

const QList<ToolDefinition>& sampleTools()
{
    // Static, so the returned reference stays valid; the order here is the page order the cases
    // expect.
    static const QList<ToolDefinition> tools{
        tool("merge", "Merge PDF Files", "Combine documents into one", ToolCategory::Conversion),
        tool("photos", "Photo Cleaner", "Find blurry shots", ToolCategory::Organization),
        tool("scan", "Scanner", "Save pages as pdf", ToolCategory::Documents),
        tool("rename", "Batch Rename", "Rename many files at once", ToolCategory::Enhancement),
    };
    return tools;
}

QStringList ids(const QList<ToolDefinition>& tools)
{
    QStringList out;
    for (const ToolDefinition& t : tools)
        out << t.id;
    return out;
}

struct FilterCase {
    const char* language;
    const char* search;
    QStringList expectedIds;
    // nullopt means no count text, while "(0)" is the text for a search that found nothing.
    std::optional<QString> expectedCount;
};

} // namespace

TEST(ToolGalleryFilter, SearchesTitleSubtitleAndCategoryInPageOrder)
{
    const QStringList all{"merge", "photos", "scan", "rename"};
    const FilterCase cases[] = {
        {"en", "", all, std::nullopt},
        {"en", " \t\n ", all, QStringLiteral("(4)")}, // only whitespace: all tools, yet counted
        {"en", "zzz", {}, QStringLiteral("(0)")},
        {"en", "PDF", {"merge", "scan"}, QStringLiteral("(2)")},
        {"en", "pdf", {"merge", "scan"}, QStringLiteral("(2)")},
        {"en", "  BLURRY\n", {"photos"}, QStringLiteral("(1)")}, // subtitle, trimmed
        {"en", "rename", {"rename"}, QStringLiteral("(1)")},
        // "Documents" is the scanner's category and words in the merger's description; the
        // merger still comes first.
        {"en", "documents", {"merge", "scan"}, QStringLiteral("(2)")},
        {"en", "maintenance", {"photos"}, QStringLiteral("(1)")},
        {"zh-Hans", "文档", {"scan"}, QStringLiteral("(1)")},
        {"zh-Hans", "清理与维护", {"photos"}, QStringLiteral("(1)")},
    };
    for (const FilterCase& c : cases) {
        SettingsStore::shared().setString(QStringLiteral("app.language"), QString::fromUtf8(c.language));
        const QString search = QString::fromUtf8(c.search);
        const QList<ToolDefinition> shown = ToolGalleryFilter::filteredTools(sampleTools(), search);
        EXPECT_EQ(ids(shown), c.expectedIds) << c.language << " '" << c.search << "'";
        // The count gets the search as typed, not trimmed; that is how blanks give "(4)" where an
        // empty search gives nothing.
        EXPECT_EQ(ToolGalleryFilter::countText(search, shown.size()), c.expectedCount)
            << c.language << " '" << c.search << "'";
    }
}

TEST(ToolGalleryFilter, CatalogueSearchIgnoresCaseAndKeepsOrder)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    const QList<ToolDefinition>& catalogue = ToolDefinition::desktopRelease();
    const QList<ToolDefinition> upper = ToolGalleryFilter::filteredTools(catalogue, QStringLiteral("PDF"));
    EXPECT_EQ(ids(upper), ids(ToolGalleryFilter::filteredTools(catalogue, QStringLiteral("pdf"))));
    // These bounds stop the comparison above from passing when both searches find nothing or both
    // return the whole catalogue.
    EXPECT_GE(upper.size(), 6);
    EXPECT_LT(upper.size(), catalogue.size());
    // A subsequence of the catalogue.
    qsizetype next = 0;
    // One forward walk proves the order. With merge, photos, scan, rename, the result merge, scan
    // moves next to 1 and then 3. The reverse, scan, merge, reaches 3, then runs to 4, the size,
    // and fails.
    for (const ToolDefinition& t : upper) {
        while (next < catalogue.size() && catalogue.at(next).id != t.id)
            ++next;
        ASSERT_LT(next, catalogue.size()) << t.id.toStdString() << " out of order";
        // Steps past the match, so a tool shown twice cannot match the same catalogue entry again.
        ++next;
    }
}
