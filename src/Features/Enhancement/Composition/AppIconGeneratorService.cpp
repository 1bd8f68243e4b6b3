/*
 * Renders one picture at many square sizes and writes them as PNGs, with an icon file and a JSON
 * catalogue, into a newly named folder. The size tables drive the writing: for each entry the
 * source is stretched, encoded and written through a directory handle. A size that cannot be
 * rendered is skipped, whereas a folder or file that cannot be written throws, and the entry point
 * then removes the whole package before passing the error on.
 */
#include "Features/Enhancement/Composition/AppIconGeneratorService.h"

#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ImageFileWriter.h"

#include <QDir>
#include <QtEndian>

#include <cerrno>

const QString AppIconGeneratorService::iconFileName = QStringLiteral("favicon.ico");

const QList<int>& AppIconGeneratorService::iconFileSizes()
{
    // The order here is also the order of the images inside the icon file.
    static const QList<int> sizes{16, 32, 48};
    return sizes;
}

const QList<AppIconGeneratorService::NamedSize>& AppIconGeneratorService::webIcons()
{
    static const QList<NamedSize> icons{{QStringLiteral("apple-touch-icon.png"), 180},
                                        {QStringLiteral("icon-192x192.png"), 192},
                                        {QStringLiteral("icon-512x512.png"), 512}};
    return icons;
}

const QList<AppIconGeneratorService::NamedSize>& AppIconGeneratorService::iosIcons()
{
    // Sizes are in pixels, the point size times the scale: 83.5 at 2x is 167, and 29 at 3x is 87.
    // The names must stay equal to the filenames in assetCatalogContents(), which refers to these
    // files.
    static const QList<NamedSize> icons{
        {QStringLiteral("icon-20@2x.png"), 40},    {QStringLiteral("icon-20@3x.png"), 60},
        {QStringLiteral("icon-29@2x.png"), 58},    {QStringLiteral("icon-29@3x.png"), 87},
        {QStringLiteral("icon-40@2x.png"), 80},    {QStringLiteral("icon-40@3x.png"), 120},
        {QStringLiteral("icon-60@2x.png"), 120},   {QStringLiteral("icon-60@3x.png"), 180},
        {QStringLiteral("icon-76.png"), 76},       {QStringLiteral("icon-76@2x.png"), 152},
        {QStringLiteral("icon-83.5@2x.png"), 167}, {QStringLiteral("icon-1024.png"), 1024}};
    return icons;
}

const QList<AppIconGeneratorService::NamedSize>& AppIconGeneratorService::macIcons()
{
    // The name carries points and the number pixels, so two names may share a size: 16x16@2x and
    // 32x32 are both 32 pixels, yet each is a file of its own.
    static const QList<NamedSize> icons{
        {QStringLiteral("icon_16x16.png"), 16},    {QStringLiteral("icon_16x16@2x.png"), 32},
        {QStringLiteral("icon_32x32.png"), 32},    {QStringLiteral("icon_32x32@2x.png"), 64},
        {QStringLiteral("icon_128x128.png"), 128}, {QStringLiteral("icon_128x128@2x.png"), 256},
        {QStringLiteral("icon_256x256.png"), 256}, {QStringLiteral("icon_256x256@2x.png"), 512},
        {QStringLiteral("icon_512x512.png"), 512}, {QStringLiteral("icon_512x512@2x.png"), 1024}};
    return icons;
}

const QList<AppIconGeneratorService::NamedSize>& AppIconGeneratorService::androidFolders()
{
    // The densities scale the 48-pixel mdpi icon by 1.5, 2, 3 and 4, giving 72, 96, 144 and 192.
    static const QList<NamedSize> folders{{QStringLiteral("mipmap-mdpi"), 48},
                                          {QStringLiteral("mipmap-hdpi"), 72},
                                          {QStringLiteral("mipmap-xhdpi"), 96},
                                          {QStringLiteral("mipmap-xxhdpi"), 144},
                                          {QStringLiteral("mipmap-xxxhdpi"), 192}};
    return folders;
}

QByteArray AppIconGeneratorService::assetCatalogContents()
{
    struct Entry {
        const char* size;
        const char* idiom;
        const char* filename;
        const char* scale;
    };
    // Fifteen entries point at twelve files, because iPhone and iPad share the 2x icons of 20, 29
    // and 40 points. An entry added here needs its file in iosIcons().
    static const Entry entries[] = {
        {"20x20", "iphone", "icon-20@2x.png", "2x"},
        {"20x20", "iphone", "icon-20@3x.png", "3x"},
        {"29x29", "iphone", "icon-29@2x.png", "2x"},
        {"29x29", "iphone", "icon-29@3x.png", "3x"},
        {"40x40", "iphone", "icon-40@2x.png", "2x"},
        {"40x40", "iphone", "icon-40@3x.png", "3x"},
        {"60x60", "iphone", "icon-60@2x.png", "2x"},
        {"60x60", "iphone", "icon-60@3x.png", "3x"},
        {"20x20", "ipad", "icon-20@2x.png", "2x"},
        {"29x29", "ipad", "icon-29@2x.png", "2x"},
        {"40x40", "ipad", "icon-40@2x.png", "2x"},
        {"76x76", "ipad", "icon-76.png", "1x"},
        {"76x76", "ipad", "icon-76@2x.png", "2x"},
        {"83.5x83.5", "ipad", "icon-83.5@2x.png", "2x"},
        {"1024x1024", "ios-marketing", "icon-1024.png", "1x"},
    };
    QByteArrayList lines;
    for (const Entry& e : entries)
        lines.append(QByteArrayLiteral("    { \"size\" : \"") + e.size + "\", \"idiom\" : \"" + e.idiom
                     + "\", \"filename\" : \"" + e.filename + "\", \"scale\" : \"" + e.scale + "\" }");
    // Joining puts commas between entries and none after the last, which JSON would not accept.
    return QByteArrayLiteral("{\n  \"images\" : [\n") + lines.join(",\n")
           + QByteArrayLiteral("\n  ],\n  \"info\" : { \"version\" : 1, \"author\" : \"xcode\" }\n}");
}

std::optional<QImage> AppIconGeneratorService::resize(const QImage& image, int targetWidth, int targetHeight)
{
    if (image.isNull() || targetWidth <= 0 || targetHeight <= 0)
        return std::nullopt;
    // Premultiplied pixels keep the hidden colour of transparent areas from bleeding into the
    // edges when smoothing mixes neighbours. The aspect ratio is ignored, so 1200 × 800 becomes
    // 180 × 180 by squeezing the width more than the height.
    QImage icon = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                      .scaled(targetWidth, targetHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

std::optional<QByteArray> AppIconGeneratorService::pngData(const QImage& image)
{
    QByteArray bytes = ImageFileWriter::encode(image, StillImageFormat::Png);
    // Empty bytes count as a failed encoding, so callers never write a zero-length PNG.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// Lays out a 6-byte header, one 16-byte directory entry per image, then the PNG files back to
// back. Numbers are little-endian whatever the machine, as the format requires. The count is
// stored in 16 bits, and sizes and offsets in 32.
QByteArray AppIconGeneratorService::createICOData(const QList<IconFileEntry>& images)
{
    QByteArray out;
    auto put16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto put32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const quint16 count = quint16(images.size());
    put16(0);
    put16(1);
    put16(count);
    // Image data begins after the header and all entries: with three images that is 6 + 48 = 54.
    // If the first PNG has 500 bytes, the second starts at 554.
    quint32 offset = 6 + 16 * quint32(count);
    for (const IconFileEntry& e : images) {
        // Each side has a single byte, in which the format reads 0 as 256; 48 is stored as it is.
        out.append(char(e.width >= 256 ? 0 : e.width));
        out.append(char(e.height >= 256 ? 0 : e.height));
        out.append(char(0));
        out.append(char(0));
        put16(1);
        put16(32);
        put32(quint32(e.data.size()));
        put32(offset);
        offset += quint32(e.data.size());
    }
    // Must follow the same order as the entries above, since their offsets were added up in that
    // order.
    for (const IconFileEntry& e : images)
        out.append(e.data);
    return out;
}

namespace {

void throwIconWriteError(int error, const QString& path)
{
    // Zero means the write succeeded; any other errno value becomes an exception that ends the
    // package.
    if (error != 0)
        throw FileSystemError::fromErrno(error, path);
}

// Writes one rendition as `name` in `folder`; a size that cannot be rendered is left out.
void writeIconFile(const DirectoryHandle& folder, const QString& name, const QImage& source, int size)
{
    const std::optional<QImage> icon = AppIconGeneratorService::resize(source, size, size);
    if (!icon)
        return;
    const std::optional<QByteArray> png = AppIconGeneratorService::pngData(*icon);
    if (!png)
        return;
    throwIconWriteError(folder.writeFile(name, *png, 0644), QDir(folder.path()).filePath(name));
}

DirectoryHandle makeIconFolder(const DirectoryHandle& parent, const QString& name)
{
    bool created = false;
    DirectoryHandle folder = parent.folderOrCreate(name, 0755, &created);
    // The created flag is not looked at, so a folder already there would be used like a new one;
    // only a handle that did not open is an error.
    if (!folder.isOpen())
        throw FileSystemError::fromErrno(folder.error(), QDir(parent.path()).filePath(name));
    return folder;
}

void writeIconPackage(const DirectoryHandle& root, const QImage& source, const IconGenerationOptions& options)
{
    using S = AppIconGeneratorService;
    if (options.generateFavicon) {
        QList<S::IconFileEntry> entries;
        for (int size : S::iconFileSizes()) {
            const std::optional<QImage> icon = S::resize(source, size, size);
            const std::optional<QByteArray> png = icon ? S::pngData(*icon) : std::nullopt;
            // A size that failed is left out of the list, so the count and offsets in the icon
            // file cover just the images it holds.
            if (png)
                entries.append({size, size, *png});
        }
        // With no size rendered there is no icon file at all, instead of one with an empty
        // directory.
        if (!entries.isEmpty())
            throwIconWriteError(root.writeFile(S::iconFileName, S::createICOData(entries), 0644),
                                QDir(root.path()).filePath(S::iconFileName));
        for (const S::NamedSize& icon : S::webIcons())
            writeIconFile(root, icon.name, source, icon.size);
    }
    if (options.generateIOS) {
        const DirectoryHandle set = makeIconFolder(root, QStringLiteral("AppIcon.appiconset"));
        for (const S::NamedSize& icon : S::iosIcons())
            writeIconFile(set, icon.name, source, icon.size);
        throwIconWriteError(set.writeFile(QStringLiteral("Contents.json"), S::assetCatalogContents(), 0644),
                            QDir(set.path()).filePath(QStringLiteral("Contents.json")));
    }
    if (options.generateMacOS) {
        const DirectoryHandle set = makeIconFolder(root, QStringLiteral("AppIcon.iconset"));
        for (const S::NamedSize& icon : S::macIcons())
            writeIconFile(set, icon.name, source, icon.size);
    }
    if (options.generateAndroid) {
        // The temporary folder handle lives until the end of the full expression, so it stays open
        // throughout the write.
        for (const S::NamedSize& density : S::androidFolders())
            writeIconFile(makeIconFolder(root, density.name), QStringLiteral("ic_launcher.png"), source, density.size);
    }
}

} // namespace

QString AppIconGeneratorService::generateIconPackage(const QImage& source, const IconGenerationOptions& options,
                                                     const QString& parentFolder)
{
    const DirectoryHandle parent = DirectoryHandle::open(parentFolder);
    if (!parent.isOpen())
        throw FileSystemError::fromErrno(parent.error(), parentFolder);
    const QString name = FileExportService::newIconPackageName();
    // Made outside the try block: if this fails, there is no package folder to remove.
    const DirectoryHandle root = makeIconFolder(parent, name);
    try {
        writeIconPackage(root, source, options);
    } catch (...) {
        // A package that stopped half-way is no package: it goes whole, never through a link.
        parent.removeAll(name);
        // Rethrows the original exception, so the caller gets the write error and not something
        // from the clean-up.
        throw;
    }
    return QDir(parentFolder).filePath(name);
}
