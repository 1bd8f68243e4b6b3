#include "Core/Models/ToolDefinition.h"
#include "Core/Models/RawValue.h"

#include "Core/Localization/AppLocalization.h"

#include <algorithm>

namespace ToolCategories {

QString rawValue(ToolCategory category)
{
    switch (category) {
    case ToolCategory::Documents: return L10N_VERBATIM("文档处理");
    case ToolCategory::Enhancement: return L10N_VERBATIM("图片工具");
    case ToolCategory::Organization: return L10N_VERBATIM("相册整理");
    case ToolCategory::Conversion: return L10N_VERBATIM("文件工具");
    }
    return {};
}

std::optional<ToolCategory> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), [](ToolCategory c) { return rawValue(c); }, raw);
}

QString id(ToolCategory category)
{
    switch (category) {
    case ToolCategory::Documents: return QStringLiteral("documents");
    case ToolCategory::Enhancement: return QStringLiteral("enhancement");
    case ToolCategory::Organization: return QStringLiteral("organization");
    case ToolCategory::Conversion: return QStringLiteral("conversion");
    }
    return {};
}

const QList<ToolCategory>& allCases()
{
    static const QList<ToolCategory> cases{ToolCategory::Documents, ToolCategory::Enhancement,
                                           ToolCategory::Organization, ToolCategory::Conversion};
    return cases;
}

QString titleKey(ToolCategory category)
{
    switch (category) {
    case ToolCategory::Documents: return QStringLiteral("category.documents");
    case ToolCategory::Enhancement: return QStringLiteral("category.enhancement.mac");
    case ToolCategory::Organization: return QStringLiteral("category.cleanup.mac");
    case ToolCategory::Conversion: return QStringLiteral("category.conversion");
    }
    return {};
}

QString subtitleKey(ToolCategory category)
{
    switch (category) {
    case ToolCategory::Documents: return QStringLiteral("category.documents.subtitle");
    case ToolCategory::Enhancement: return QStringLiteral("category.enhancement.subtitle");
    case ToolCategory::Organization: return QStringLiteral("category.cleanup.mac.subtitle");
    case ToolCategory::Conversion: return QStringLiteral("category.conversion.subtitle");
    }
    return {};
}

QString title(ToolCategory category) { return AppLocalization::string(titleKey(category)); }
QString subtitle(ToolCategory category) { return AppLocalization::string(subtitleKey(category)); }

} // namespace ToolCategories

namespace {

using C = ToolCategory;

ToolDefinition tool(const char* id, const char* symbol, ToolCategory category, const char* sheet, int columns,
                    int rows, int cell)
{
    const QString toolId = QString::fromUtf8(id);
    return ToolDefinition{toolId,
                          QStringLiteral("tool.") + toolId + QStringLiteral(".title"),
                          QStringLiteral("tool.") + toolId + QStringLiteral(".subtitle"),
                          QString::fromUtf8(symbol),
                          category,
                          true,
                          ToolArtwork{QString::fromUtf8(sheet), columns, rows, cell}};
}

QList<ToolDefinition> macBase()
{
    return {
        tool("scan-ocr", "doc.text.viewfinder", C::Documents, "ToolArtScanOCR", 1, 1, 0),
        tool("scan-correct", "doc.viewfinder", C::Documents, "ToolArtScanOCR", 1, 1, 0),
        tool("image-to-pdf", "photo.on.rectangle.angled", C::Documents, "ToolArtImageToPDF", 1, 1, 0),
        tool("pdf-merge-split", "doc.on.doc", C::Documents, "ToolArtPDFMergeSplit", 1, 1, 0),
        tool("pdf-compress", "arrow.down.right.and.arrow.up.left", C::Documents, "ToolArtPDFCompress", 1, 1, 0),
        tool("pdf-page-organizer", "rectangle.3.group", C::Documents, "ToolArtPDFOrganizer", 1, 1, 0),
        tool("pdf-signature-watermark", "signature", C::Documents, "ToolArtPDFSignature", 1, 1, 0),
        tool("pdf-password", "lock.document", C::Documents, "ToolArtPDFPassword", 1, 1, 0),
        tool("image-format", "arrow.triangle.2.circlepath", C::Enhancement, "ToolArtImageSuite", 3, 3, 3),
        tool("image-compress", "arrow.down.right.and.arrow.up.left", C::Enhancement, "ToolArtImageSuite", 3, 3, 2),
        tool("image-resize", "crop", C::Enhancement, "ToolArtImageSuite", 3, 3, 1),
        tool("image-background-removal", "person.crop.rectangle", C::Enhancement, "ToolArtImageSuite", 3, 3, 6),
        tool("background-replacement", "person.crop.rectangle.fill", C::Enhancement, "ToolArtBackgroundReplacement",
             1, 1, 0),
        tool("long-image", "rectangle.split.3x1", C::Enhancement, "ToolArtImageSuite", 3, 3, 4),
        tool("image-watermark-privacy", "eye.slash", C::Enhancement, "ToolArtImageSuite", 3, 3, 5),
        tool("privacy-redaction", "eye.slash", C::Enhancement, "ToolArtImageSuite", 3, 3, 8),
        tool("image-annotation", "pencil.and.outline", C::Enhancement, "ToolArtImageEditingSuite", 3, 2, 0),
        tool("smart-erase", "eraser.line.dashed", C::Enhancement, "ToolArtImageEditingSuite", 3, 2, 1),
        tool("video-slimming", "video.badge.checkmark", C::Enhancement, "ToolArtImageEditingSuite", 3, 2, 3),
        tool("video-to-gif", "play.rectangle.on.rectangle", C::Enhancement, "ToolArtImageEditingSuite", 3, 2, 5),
        tool("video-to-audio", "waveform.badge.plus", C::Enhancement, "ToolArtImageEditingSuite", 3, 2, 3),
        tool("app-icon-generator", "app.badge.checkmark", C::Enhancement, "ToolArtImageSuite", 3, 3, 0),
        tool("mac-system-monitor", "gauge.with.dots.needle.bottom.50percent", C::Organization,
             "ToolArtLibraryFileSuite", 3, 3, 1),
        tool("large-file-discovery", "internaldrive.fill", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 4),
        tool("disk-duplicate-finder", "doc.on.doc.fill", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 0),
        tool("similar-photos", "photo.on.rectangle.angled", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 0),
        tool("high-resolution-photos", "externaldrive", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 1),
        tool("screenshot-review", "camera.viewfinder", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 2),
        tool("batch-rename", "pencil.line", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 7),
        tool("file-hash", "checkmark.shield", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 8),
        tool("text-encoding", "doc.plaintext", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 3),
        tool("text-diff", "arrow.left.and.right.text.vertical", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 3),
        tool("qr-code", "qrcode", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 6),
        tool("barcode-generator", "barcode", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 6),
        tool("file-splitter-merger", "scissors", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 5),
    };
}

QList<ToolDefinition> macMaintenance()
{
    return {
        tool("mac-junk-cleaner", "trash.circle.fill", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 4),
        tool("mac-app-uninstaller", "trash.square.fill", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 2),
        tool("mac-startup-items", "bolt.horizontal.circle.fill", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 3),
        tool("mac-system-tweaks", "slider.horizontal.3", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 3),
    };
}

} // namespace

QString ToolDefinition::title() const { return AppLocalization::string(titleKey); }
QString ToolDefinition::subtitle() const { return AppLocalization::string(subtitleKey); }

const QList<ToolDefinition>& ToolDefinition::desktopRelease()
{
    static const QList<ToolDefinition> list = macBase() + macMaintenance();
    return list;
}

const QList<ToolDefinition>& ToolDefinition::firstRelease()
{
    static const QList<ToolDefinition> list{
        tool("scan-ocr", "doc.text.viewfinder", C::Documents, "ToolArtScanOCR", 1, 1, 0),
        tool("image-to-pdf", "photo.on.rectangle.angled", C::Documents, "ToolArtImageToPDF", 1, 1, 0),
        tool("pdf-merge-split", "doc.on.doc", C::Documents, "ToolArtPDFMergeSplit", 1, 1, 0),
        tool("pdf-compress", "arrow.down.right.and.arrow.up.left", C::Documents, "ToolArtPDFCompress", 1, 1, 0),
        tool("pdf-page-organizer", "rectangle.3.group", C::Documents, "ToolArtPDFOrganizer", 1, 1, 0),
        tool("pdf-signature-watermark", "signature", C::Documents, "ToolArtPDFSignature", 1, 1, 0),
        tool("pdf-password", "lock.document", C::Documents, "ToolArtPDFPassword", 1, 1, 0),
        tool("image-enhance", "wand.and.stars", C::Enhancement, "ToolArtImageSuite", 3, 3, 0),
        tool("image-resize", "crop", C::Enhancement, "ToolArtImageSuite", 3, 3, 1),
        tool("image-compress", "arrow.down.right.and.arrow.up.left", C::Enhancement, "ToolArtImageSuite", 3, 3, 2),
        tool("image-format", "arrow.triangle.2.circlepath", C::Enhancement, "ToolArtImageSuite", 3, 3, 3),
        tool("long-image", "rectangle.split.3x1", C::Enhancement, "ToolArtImageSuite", 3, 3, 4),
        tool("image-watermark-privacy", "eye.slash", C::Enhancement, "ToolArtImageSuite", 3, 3, 5),
        tool("image-background-removal", "person.crop.rectangle", C::Enhancement, "ToolArtImageSuite", 3, 3, 6),
        tool("background-replacement", "person.crop.rectangle.fill", C::Enhancement, "ToolArtBackgroundReplacement",
             1, 1, 0),
        tool("grid-slice", "square.grid.3x3", C::Enhancement, "ToolArtImageSuite", 3, 3, 7),
        tool("privacy-redaction", "eye.slash", C::Enhancement, "ToolArtImageSuite", 3, 3, 8),
        tool("image-annotation", "pencil.and.outline", C::Enhancement, "ToolArtImageEditingSuite", 3, 2, 0),
        tool("smart-erase", "eraser.line.dashed", C::Enhancement, "ToolArtImageEditingSuite", 3, 2, 1),
        tool("collage", "square.grid.2x2", C::Enhancement, "ToolArtImageEditingSuite", 3, 2, 2),
        tool("video-slimming", "video.badge.checkmark", C::Enhancement, "ToolArtImageEditingSuite", 3, 2, 3),
        tool("live-photo", "livephoto", C::Enhancement, "ToolArtImageEditingSuite", 3, 2, 5),
        tool("photo-library-overview", "photo.stack", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 3),
        tool("similar-photos", "photo.on.rectangle.angled", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 0),
        tool("high-resolution-photos", "externaldrive", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 1),
        tool("screenshot-review", "camera.viewfinder", C::Organization, "ToolArtLibraryFileSuite", 3, 3, 2),
        tool("blur-photo-review", "photo.badge.magnifyingglass", C::Organization, "ToolArtAlbumReviewSuite", 2, 1, 0),
        tool("burst-photo-review", "rectangle.stack.badge.play", C::Organization, "ToolArtAlbumReviewSuite", 2, 1, 1),
        tool("zip-tool", "archivebox", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 5),
        tool("qr-code", "qrcode", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 6),
        tool("batch-rename", "pencil.line", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 7),
        tool("file-hash", "checkmark.shield", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 8),
        tool("text-encoding", "doc.plaintext", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 3),
        tool("video-to-audio", "waveform.badge.plus", C::Conversion, "ToolArtImageEditingSuite", 3, 2, 3),
        tool("barcode-generator", "barcode", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 6),
        tool("file-splitter-merger", "scissors", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 5),
        tool("local-transfer", "wifi.circle", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 4),
        tool("large-file-discovery", "folder.badge.gearshape", C::Conversion, "ToolArtLibraryFileSuite", 3, 3, 4),
    };
    return list;
}

QList<ToolDefinition> ToolDefinition::windowCatalogue(const std::function<bool(const QString& id)>& hasScreen)
{
    QList<ToolDefinition> list;
    for (const ToolDefinition& entry : desktopRelease())
        if (entry.isAvailable)
            list.append(entry);
    for (const ToolDefinition& entry : firstRelease()) {
        const bool inDesktopList = std::any_of(desktopRelease().begin(), desktopRelease().end(),
                                               [&entry](const ToolDefinition& t) { return t.id == entry.id; });
        if (!inDesktopList && entry.isAvailable && hasScreen(entry.id))
            list.append(entry);
    }
    return list;
}

std::optional<ToolDefinition> ToolDefinition::lookup(QStringView id)
{
    for (const auto* list : {&desktopRelease(), &firstRelease()})
        for (const ToolDefinition& entry : *list)
            if (entry.id == id)
                return entry;
    return std::nullopt;
}
