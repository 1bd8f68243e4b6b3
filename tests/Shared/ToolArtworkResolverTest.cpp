/*
 * Checks which artwork a tool screen gets from its title, symbol, optional explicit artwork and
 * optional tool id. A table of cases walks down the order of precedence, from explicit artwork
 * through id and symbol to the title, and ends with inputs that resolve to nothing. A second test
 * repeats one symbol lookup under three languages, switching them through the shared settings, and
 * expects the same picture each time.
 */
#include "Shared/ToolArtworkResolver.h"

#include "Core/Services/SettingsStore.h"

#include <gtest/gtest.h>

namespace {
ToolArtwork art(const char* sheet, int columns, int rows, int index)
{
    return ToolArtwork{QString::fromLatin1(sheet), columns, rows, index};
}

struct Case {
    const char* name;
    const char* title;
    const char* symbol;
    std::optional<ToolArtwork> artwork;
    const char* toolId;
    // An empty value means that no artwork may be found, which is a valid result and not an error.
    std::optional<ToolArtwork> expected;
};
} // namespace

TEST(ToolArtworkResolver, ResolvesExplicitArtworkThenIdThenCatalogueMatch)
{
    const ToolArtwork custom = art("ToolArtPDFPassword", 1, 1, 0);
    // Two rows share the title and the eye.slash symbol and differ only in the id: with
    // "privacy-redaction" the result is cell 8, without it cell 5, the first entry that has the
    // symbol. Rows meant to test titles use "questionmark.square", a symbol that matches no entry,
    // because a matching symbol would decide before the title is looked at.
    const Case cases[] = {
        {"explicit artwork wins over id and symbol", "tool.scan-ocr.title", "doc.text.viewfinder", custom, "scan-ocr",
         custom},
        // Tools that share a symbol keep their own cell when the screen passes its id.
        {"id: second eye.slash tool", "tool.privacy-redaction.title", "eye.slash", std::nullopt, "privacy-redaction",
         art("ToolArtImageSuite", 3, 3, 8)},
        {"id: second photo.on.rectangle.angled tool", "tool.similar-photos.title", "photo.on.rectangle.angled",
         std::nullopt, "similar-photos", art("ToolArtLibraryFileSuite", 3, 3, 0)},
        {"id: older-list-only tool", "collage.hero.subtitle", "questionmark.square", std::nullopt, "collage",
         art("ToolArtImageEditingSuite", 3, 2, 2)},
        // Without an id the symbol decides first, and the first Mac entry with it wins.
        {"no id: shared symbol gives the first Mac entry", "tool.privacy-redaction.title", "eye.slash", std::nullopt,
         "", art("ToolArtImageSuite", 3, 3, 5)},
        {"no id: symbol beats another tool's title", "tool.image-compress.title", "arrow.down.right.and.arrow.up.left",
         std::nullopt, "", art("ToolArtPDFCompress", 1, 1, 0)},
        {"unknown id falls back to matching", "tool.image-compress.title", "arrow.down.right.and.arrow.up.left",
         std::nullopt, "no-such-tool", art("ToolArtPDFCompress", 1, 1, 0)},
        {"older list only: collage", "tool.collage.title", "square.grid.2x2", std::nullopt, "",
         art("ToolArtImageEditingSuite", 3, 2, 2)},
        {"title key localizes to an entry's title", "tool.batch-rename.title", "questionmark.square", std::nullopt, "",
         art("ToolArtLibraryFileSuite", 3, 3, 7)},
        {"plain title equal to an entry's title", "Batch Rename", "questionmark.square", std::nullopt, "",
         art("ToolArtLibraryFileSuite", 3, 3, 7)},
        {"title containing an entry's title", "Quick Batch Rename (3 files)", "questionmark.square", std::nullopt, "",
         art("ToolArtLibraryFileSuite", 3, 3, 7)},
        {"no match", "Nothing Like It", "questionmark.square", std::nullopt, "", std::nullopt},
        {"settings screen", "settings.title", "gearshape.fill", std::nullopt, "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ToolArtwork> got = ToolArtworkResolver::resolve(
            QString::fromUtf8(c.title), QString::fromUtf8(c.symbol), c.artwork, QString::fromUtf8(c.toolId));
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        // The presence check above does not stop the loop, so both values must exist before they
        // are dereferenced; a mismatch is reported and the next case still runs.
        if (got && c.expected) {
            EXPECT_EQ(*got, *c.expected) << c.name << ": got " << got->imageName.toStdString() << " #" << got->index;
        }
    }
}

TEST(ToolArtworkResolver, SymbolMatchIsTheSameInEveryLanguage)
{
    std::optional<ToolArtwork> first;
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        SettingsStore::shared().setString(QStringLiteral("app.language"), QString::fromLatin1(language));
        // The title matches no entry, and neither artwork nor id is passed, so the symbol alone
        // has to decide.
        const auto got = ToolArtworkResolver::resolve(QStringLiteral("Anything"), QStringLiteral("qrcode"));
        ASSERT_TRUE(got.has_value()) << language;
        // The first language sets the reference that the later ones are compared with.
        if (!first)
            first = got;
        EXPECT_EQ(*got, *first) << language;
    }
    // `first` holds a value here, since a failed ASSERT in the loop would have left the test.
    // Checking the exact cell also rules out three equal but wrong answers.
    EXPECT_EQ(*first, art("ToolArtLibraryFileSuite", 3, 3, 6));
}
