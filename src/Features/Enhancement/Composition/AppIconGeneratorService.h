#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// Which platform sets an icon package holds.
struct IconGenerationOptions {
    bool generateFavicon = true;
    bool generateIOS = true;
    bool generateMacOS = true;
    bool generateAndroid = true;
    friend bool operator==(const IconGenerationOptions&, const IconGenerationOptions&) = default;
};

// One source picture made into a folder of application icons: a web set ("favicon.ico" with
// 16, 32 and 48, and three PNGs), an iOS asset-catalog icon set with its "Contents.json", a
// macOS icon set and Android density folders. Every icon is the whole picture stretched to a
// square. Stateless; any thread.
class AppIconGeneratorService {
public:
    struct IconFileEntry {
        int width = 0;
        int height = 0;
        QByteArray data; // a complete PNG file
    };
    struct NamedSize {
        QString name;
        int size = 0;
    };

    static const QString iconFileName; // "favicon.ico"

    static const QList<int>& iconFileSizes();        // 16, 32, 48
    static const QList<NamedSize>& webIcons();       // in the package root
    static const QList<NamedSize>& iosIcons();       // "AppIcon.appiconset"
    static const QList<NamedSize>& macIcons();       // "AppIcon.iconset"
    static const QList<NamedSize>& androidFolders(); // each holds "ic_launcher.png"
    // The asset catalogue's description: the same 1,467 bytes for every picture.
    static QByteArray assetCatalogContents();

    // Writes the package as a new folder "AppIcons-<UUID>" in `parentFolder` and returns its
    // path. Throws FileSystemError (the system's message) when a folder or a file cannot be
    // made; the half-written package is removed then. A size that cannot be rendered is left out.
    static QString generateIconPackage(const QImage& source, const IconGenerationOptions& options,
                                       const QString& parentFolder);

    // The whole picture stretched smoothly to the size, premultiplied ARGB; none when no
    // bitmap can be made.
    static std::optional<QImage> resize(const QImage& image, int targetWidth, int targetHeight);
    static std::optional<QByteArray> pngData(const QImage& image);
    // A Windows icon file holding the PNGs as they are, in the given order.
    static QByteArray createICOData(const QList<IconFileEntry>& images);
};
