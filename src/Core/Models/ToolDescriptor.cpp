/*
 * Holds the tool table as constant data and answers questions about it: lookup by id, counts by
 * list and category, badge ids, and whether the built screens match the rows. The queries walk the
 * same rows, so a new row reaches them without further edits here. Only the id list is kept
 * between calls; the others are worked out afresh. The rows are static, so pointers to them stay
 * valid while the program runs.
 */
#include "Core/Models/ToolDescriptor.h"

#include <algorithm>

namespace ToolDescriptors {

// One row per routed screen, in the router's order (the language sweep and the router's own
// lists walk it so). The columns: id, place in the desktop list, place in the older list,
// category, symbol, illustration (sheet, columns, rows, cell), then what differs from the usual:
// the files it takes from other screens, the "new" badge, its own tile gradient, and the older
// list's category and symbol where that list files it differently. The window, its galleries,
// counts and search, the router and the tiles' colours all read this table; the tools' library
// adds one screen builder per row (ToolScreens). The window's two pages at the end are in neither
// list: their category, symbol and illustration are not used.
std::span<const ToolDescriptor> all()
{
    using C = ToolCategory;
    using H = ToolFilesTaken;
    using G = ToolDescriptor::Gradient;
    // Place 0 is a real position, so a tool left out of a list needs this marker instead. Places
    // are independent of row order: "scan-ocr" is the seventh row but comes first in both lists.
    // Desktop places run from 0 to 38 and older ones from 0 to 37, without repeats. Keep them
    // unique, because the sort that builds the lists leaves equal places in no defined order.
    // Illustration cells count from 0 and stay below columns times rows, so a 3 by 3 sheet has
    // cells 0 to 8; several tools may share one cell.
    constexpr int kNo = ToolDescriptor::kUnlisted;
    // clang-format off
    static constexpr ToolDescriptor rows[] = {
        {"image-to-pdf", 2, 1, C::Documents, "photo.on.rectangle.angled", {"ToolArtImageToPDF", 1, 1, 0}, H::All},
        {"pdf-merge-split", 3, 2, C::Documents, "doc.on.doc", {"ToolArtPDFMergeSplit", 1, 1, 0}},
        {"pdf-compress", 4, 3, C::Documents, "arrow.down.right.and.arrow.up.left", {"ToolArtPDFCompress", 1, 1, 0}},
        {"pdf-page-organizer", 5, 4, C::Documents, "rectangle.3.group", {"ToolArtPDFOrganizer", 1, 1, 0}},
        {"pdf-signature-watermark", 6, 5, C::Documents, "signature", {"ToolArtPDFSignature", 1, 1, 0}},
        {"pdf-password", 7, 6, C::Documents, "lock.document", {"ToolArtPDFPassword", 1, 1, 0}},
        {"scan-ocr", 0, 0, C::Documents, "doc.text.viewfinder", {"ToolArtScanOCR", 1, 1, 0}},
        {"scan-correct", 1, kNo, C::Documents, "doc.viewfinder", {"ToolArtScanOCR", 1, 1, 0}},
        {"image-enhance", kNo, 7, C::Enhancement, "wand.and.stars", {"ToolArtImageSuite", 3, 3, 0}},
        {"image-resize", 10, 8, C::Enhancement, "crop", {"ToolArtImageSuite", 3, 3, 1}},
        {"photo-library-overview", kNo, 22, C::Organization, "photo.stack", {"ToolArtLibraryFileSuite", 3, 3, 3}},
        {"similar-photos", 25, 23, C::Organization, "photo.on.rectangle.angled", {"ToolArtLibraryFileSuite", 3, 3, 0}},
        {"blur-photo-review", kNo, 26, C::Organization, "photo.badge.magnifyingglass", {"ToolArtAlbumReviewSuite", 2, 1, 0}},
        {"burst-photo-review", kNo, 27, C::Organization, "rectangle.stack.badge.play", {"ToolArtAlbumReviewSuite", 2, 1, 1}},
        {"screenshot-review", 27, 25, C::Organization, "camera.viewfinder", {"ToolArtLibraryFileSuite", 3, 3, 2}},
        {"high-resolution-photos", 26, 24, C::Organization, "externaldrive", {"ToolArtLibraryFileSuite", 3, 3, 1}},
        {"image-compress", 9, 9, C::Enhancement, "arrow.down.right.and.arrow.up.left", {"ToolArtImageSuite", 3, 3, 2}},
        {"image-format", 8, 10, C::Enhancement, "arrow.triangle.2.circlepath", {"ToolArtImageSuite", 3, 3, 3}},
        {"long-image", 13, 11, C::Enhancement, "rectangle.split.3x1", {"ToolArtImageSuite", 3, 3, 4}},
        {"image-watermark-privacy", 14, 12, C::Enhancement, "eye.slash", {"ToolArtImageSuite", 3, 3, 5}},
        {"qr-code", 32, 29, C::Conversion, "qrcode", {"ToolArtLibraryFileSuite", 3, 3, 6}},
        {"batch-rename", 28, 30, C::Conversion, "pencil.line", {"ToolArtLibraryFileSuite", 3, 3, 7}},
        {"zip-tool", kNo, 28, C::Conversion, "archivebox", {"ToolArtLibraryFileSuite", 3, 3, 5}},
        {"large-file-discovery", 23, 37, C::Organization, "internaldrive.fill", {"ToolArtLibraryFileSuite", 3, 3, 4}, H::None, false, G{0.25, 0.58, 0.98, 0.12, 0.38, 0.88}, C::Conversion, "folder.badge.gearshape"},
        {"image-background-removal", 11, 13, C::Enhancement, "person.crop.rectangle", {"ToolArtImageSuite", 3, 3, 6}},
        {"background-replacement", 12, 14, C::Enhancement, "person.crop.rectangle.fill", {"ToolArtBackgroundReplacement", 1, 1, 0}},
        {"grid-slice", kNo, 15, C::Enhancement, "square.grid.3x3", {"ToolArtImageSuite", 3, 3, 7}},
        {"privacy-redaction", 15, 16, C::Enhancement, "eye.slash", {"ToolArtImageSuite", 3, 3, 8}, H::First},
        {"image-annotation", 16, 17, C::Enhancement, "pencil.and.outline", {"ToolArtImageEditingSuite", 3, 2, 0}, H::First},
        {"smart-erase", 17, 18, C::Enhancement, "eraser.line.dashed", {"ToolArtImageEditingSuite", 3, 2, 1}},
        {"collage", kNo, 19, C::Enhancement, "square.grid.2x2", {"ToolArtImageEditingSuite", 3, 2, 2}},
        {"video-slimming", 18, 20, C::Enhancement, "video.badge.checkmark", {"ToolArtImageEditingSuite", 3, 2, 3}},
        {"live-photo", kNo, 21, C::Enhancement, "livephoto", {"ToolArtImageEditingSuite", 3, 2, 5}},
        {"file-hash", 29, 31, C::Conversion, "checkmark.shield", {"ToolArtLibraryFileSuite", 3, 3, 8}},
        {"text-encoding", 30, 32, C::Conversion, "doc.plaintext", {"ToolArtLibraryFileSuite", 3, 3, 3}},
        {"video-to-audio", 20, 33, C::Enhancement, "waveform.badge.plus", {"ToolArtImageEditingSuite", 3, 2, 3}, H::None, false, {}, C::Conversion},
        {"barcode-generator", 33, 34, C::Conversion, "barcode", {"ToolArtLibraryFileSuite", 3, 3, 6}},
        {"file-splitter-merger", 34, 35, C::Conversion, "scissors", {"ToolArtLibraryFileSuite", 3, 3, 5}},
        {"local-transfer", kNo, 36, C::Conversion, "wifi.circle", {"ToolArtLibraryFileSuite", 3, 3, 4}},
        {"video-to-gif", 19, kNo, C::Enhancement, "play.rectangle.on.rectangle", {"ToolArtImageEditingSuite", 3, 2, 5}, H::None, true, G{1.0, 0.45, 0.35, 0.92, 0.22, 0.36}},
        {"mac-junk-cleaner", 35, kNo, C::Organization, "trash.circle.fill", {"ToolArtLibraryFileSuite", 3, 3, 4}, H::None, false, G{0.96, 0.38, 0.38, 0.88, 0.2, 0.28}},
        {"mac-system-monitor", 22, kNo, C::Organization, "gauge.with.dots.needle.bottom.50percent", {"ToolArtLibraryFileSuite", 3, 3, 1}},
        {"mac-app-uninstaller", 36, kNo, C::Organization, "trash.square.fill", {"ToolArtLibraryFileSuite", 3, 3, 2}},
        {"mac-startup-items", 37, kNo, C::Organization, "bolt.horizontal.circle.fill", {"ToolArtLibraryFileSuite", 3, 3, 3}},
        {"mac-system-tweaks", 38, kNo, C::Organization, "slider.horizontal.3", {"ToolArtLibraryFileSuite", 3, 3, 3}, H::None, false, G{0.16, 0.58, 0.98, 0.38, 0.3, 0.92}},
        {"disk-duplicate-finder", 24, kNo, C::Organization, "doc.on.doc.fill", {"ToolArtLibraryFileSuite", 3, 3, 0}, H::None, true, G{0.12, 0.78, 0.64, 0.05, 0.58, 0.52}},
        {"text-diff", 31, kNo, C::Conversion, "arrow.left.and.right.text.vertical", {"ToolArtLibraryFileSuite", 3, 3, 3}, H::None, true, G{0.98, 0.62, 0.18, 0.88, 0.42, 0.08}},
        {"app-icon-generator", 21, kNo, C::Enhancement, "app.badge.checkmark", {"ToolArtImageSuite", 3, 3, 0}, H::None, true, G{0.68, 0.35, 0.96, 0.88, 0.28, 0.76}},
        {"settings", kNo, kNo, C::Documents, "", {}, H::None, false, G{0.55, 0.6, 0.68, 0.4, 0.44, 0.52}},
        {"recent", kNo, kNo, C::Documents, "", {}, H::None, false, G{0.35, 0.52, 0.78, 0.22, 0.38, 0.62}},
    };
    // clang-format on
    return rows;
}

// Compares exactly, including case, and returns null for an unknown id. Rows in neither list, such
// as "settings", are found too, so a caller that wants only catalogue tools must check
// `isListed()`, as `ToolDefinition::lookup` does. Were an id repeated, the first row would win and
// the later one could not be reached.
const ToolDescriptor* find(QStringView id)
{
    for (const ToolDescriptor& row : all())
        if (id == QLatin1StringView(row.id))
            return &row;
    return nullptr;
}

// Covers every row in table order, including the two window pages that are in neither list.
const QStringList& ids()
{
    // The lambda runs once, on the first call, and later calls return the same list, so callers
    // may hold the reference.
    static const QStringList list = [] {
        QStringList out;
        for (const ToolDescriptor& row : all())
            out << QString::fromLatin1(row.id);
        return out;
    }();
    return list;
}

// Gives 39 for the desktop list and 38 for the older one with the present rows.
int count(ToolList list)
{
    return int(std::count_if(all().begin(), all().end(), [list](const ToolDescriptor& row) {
        return row.place(list) != ToolDescriptor::kUnlisted;
    }));
}

// The place test matters as much as the category: "settings" and "recent" carry Documents only as
// a filler, and without it they would raise the desktop Documents count from 8 to 10. The category
// is the one the given list uses, so "video-to-audio" counts under Enhancement on the desktop and
// under Conversion in the older list.
int count(ToolList list, ToolCategory category)
{
    return int(std::count_if(all().begin(), all().end(), [list, category](const ToolDescriptor& row) {
        return row.place(list) != ToolDescriptor::kUnlisted && row.categoryIn(list) == category;
    }));
}

// A tool in both lists counts once, so this is not the sum of the two counts: 39 and 38 share 29
// tools, which leaves 48 of the 50 rows.
int listedCount()
{
    return int(std::count_if(all().begin(), all().end(), [](const ToolDescriptor& row) { return row.isListed(); }));
}

// Follows table order, not desktop order: "video-to-gif" comes first and "app-icon-generator"
// last, although their places are 19 and 21 and "text-diff", at 31, stands between them.
QStringList newIds()
{
    QStringList out;
    for (const ToolDescriptor& row : all())
        if (row.isNew)
            out << QString::fromLatin1(row.id);
    return out;
}

// Checks both directions, so an empty result means that each row has exactly one screen and no
// screen lacks a row. With "recent" missing and "qr-code" given twice, it reports no screen for
// the first and then two screens for the second.
QStringList registrationProblems(const QStringList& builtIds)
{
    QStringList problems;
    // The window pages need screens as well, since `ids()` does not filter by list.
    for (const QString& id : ids())
        if (!builtIds.contains(id))
            problems << QStringLiteral("no screen for \"%1\"").arg(id);
    QStringList seen;
    for (const QString& id : builtIds) {
        // An unknown id is reported as unknown each time it occurs, never as a duplicate. A known
        // id given three times yields two duplicate messages, one for each repeat.
        if (!find(id))
            problems << QStringLiteral("a screen for the unknown id \"%1\"").arg(id);
        else if (seen.contains(id))
            problems << QStringLiteral("two screens for \"%1\"").arg(id);
        // Added only after the test above; otherwise the first occurrence would count as its own
        // duplicate.
        seen << id;
    }
    return problems;
}

} // namespace ToolDescriptors
