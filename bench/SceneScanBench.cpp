// The QR-code and document scene scans over a generated library of photos, a twentieth of
// them with a QR code and a twentieth with a receipt in Chinese; bench/scene-scan-vs-tools.sh
// sets the figures beside zbarimg and the tesseract command on the same files.
//
//   tolvane_scene_scan_bench --generate=<folder> [--count=2000]
//   tolvane_scene_scan_bench --library=<folder> --work=<folder> --scene=qrCodes|documents [--hits-out=<file>]
//
// A scan prints one line: images, seconds, images per second, hits, and how many of the planted
// pictures it found. Thumbnails are cached in the work folder, one cache per scene, so neither
// scan profits from the other.

#include "BenchScratch.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneScanRunner.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Core/Services/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>
#include <QtConcurrent/QtConcurrentMap>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstdio>
#include <numeric>

namespace {

enum class Planted { none, code, document };

// The index alone decides what a picture carries, so generating and scanning agree without a list
// on disk. Codes fall on 3, 23, 43 and documents on 13, 33, 53; 2,000 pictures hold 100 of each.
Planted plantedAt(int index)
{
    if (index % 20 == 3)
        return Planted::code;
    if (index % 20 == 13)
        return Planted::document;
    return Planted::none;
}

// Index 3 gives IMG_00003_code.jpg. scan() reads the number back from these five digits, so the
// prefix and the padding must change together with it, and indices must stay below 100,000.
QString benchFileName(int index)
{
    const char* tag = plantedAt(index) == Planted::code       ? "code"
                      : plantedAt(index) == Planted::document ? "doc"
                                                              : "photo";
    return QStringLiteral("IMG_%1_%2.jpg").arg(index, 5, 10, QLatin1Char('0')).arg(QLatin1String(tag));
}

// A camera-sized picture: a gradient with shapes; a planted one carries a printed QR code or
// a receipt on a sheet of paper lying on it.
QImage benchPicture(int index)
{
    // Seeding from the index gives each picture its own random sequence, independent of the thread
    // that draws it and of the order in which pictures are made.
    QRandomGenerator random(quint32(20240501 + index));
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 90, 230));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 140, 120));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 120 + random.bounded(100), 80 + random.bounded(170)));
        painter.drawEllipse(QPoint(random.bounded(1600), random.bounded(1200)), 60 + random.bounded(220),
                            60 + random.bounded(220));
    }
    // An 840-pixel square centred in the 1600 x 1200 picture. It is filled after the ellipses, so
    // none of them shows through behind the code or the text.
    const QRect paper(380, 180, 840, 840);
    switch (plantedAt(index)) {
    case Planted::none:
        break;
    case Planted::code: {
        painter.fillRect(paper, Qt::white);
        // The index in the payload makes every code different, so no two planted pictures share a
        // symbol.
        const std::string payload = "https://example.org/ticket/" + std::to_string(index);
        // The margin of 4 modules is the quiet zone that the QR standard asks for around a symbol.
        const ZXing::BitMatrix matrix =
            ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(payload, 600, 600);
        QImage symbol(matrix.width(), matrix.height(), QImage::Format_RGB32);
        for (int y = 0; y < matrix.height(); ++y)
            for (int x = 0; x < matrix.width(); ++x)
                symbol.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        // 120 pixels off each side of 840 leaves 600 x 600, the size asked of the encoder, so a
        // matrix of that size is drawn without scaling and its modules keep sharp edges.
        painter.drawImage(paper.adjusted(120, 120, -120, -120), symbol);
        break;
    }
    case Planted::document: {
        painter.fillRect(paper, QColor(250, 250, 246));
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(56);
        painter.setFont(font);
        // The pen was switched off for the ellipses; without a new one the text would not be
        // drawn.
        painter.setPen(QColor(25, 25, 25));
        // Picture 13 reads order number 100013 and an amount of ¥33.00. Order numbers are unique,
        // while amounts repeat every 300 indices.
        const QStringList lines{QStringLiteral("电子发票"), QStringLiteral("订单号 %1").arg(100000 + index),
                                QStringLiteral("金额 ¥%1.00").arg(20 + index % 300), QStringLiteral("收据 已付款")};
        // This is the baseline of the first line, at y = 330. The others follow at 450, 570 and
        // 690, well above the sheet's lower edge at 1020.
        int top = paper.top() + 150;
        for (const QString& line : lines) {
            painter.drawText(QPoint(paper.left() + 80, top), line);
            top += 120;
        }
        break;
    }
    }
    return image;
}

// Draws and saves the pictures in parallel on the global thread pool and waits for them all. A
// failed save does not stop the others; it is counted and turns the exit code to 1.
int generate(const QString& folder, int count)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    QList<int> indices(count);
    std::iota(indices.begin(), indices.end(), 0);
    QElapsedTimer timer;
    timer.start();
    const QList<bool> written = QtConcurrent::blockingMapped(indices, [&folder](int index) {
        return benchPicture(index).save(folder + u'/' + benchFileName(index), "JPEG", 88);
    });
    const qsizetype failed = std::count(written.cbegin(), written.cend(), false);
    std::printf("generated %d pictures in %.1f s (%lld failed)\n", count, timer.elapsed() / 1000.0, qlonglong(failed));
    return failed == 0 ? 0 : 1;
}

// Returns the text after the first --name= found. A bare --count without the equals sign does not
// match and yields the fallback, whereas --count= yields an empty string.
QString option(const QStringList& arguments, const QString& name, const QString& fallback = {})
{
    const QString prefix = QStringLiteral("--") + name + u'=';
    for (const QString& argument : arguments)
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    return fallback;
}

int scan(const QString& libraryFolder, const QString& work, const QString& sceneName, const QString& hitsOut)
{
    // Any name other than documents selects the QR scan, while the name as typed still goes into
    // the file names below.
    const AlbumSceneFilter scene =
        sceneName == QStringLiteral("documents") ? AlbumSceneFilter::documents : AlbumSceneFilter::qrCodes;
    QDir().mkpath(work);
    // Declared before the library and the runner, which both hold its address, so that it is
    // destroyed after them.
    SettingsStore settings(work + QStringLiteral("/settings-") + sceneName + QStringLiteral(".ini"));
    settings.setString(QStringLiteral("photo-library.access"), QStringLiteral("authorized"));
    FolderPhotoLibrary::Options options;
    options.libraryFolder = libraryFolder;
    options.databasePath = work + QStringLiteral("/index-") + sceneName + QStringLiteral(".sqlite");
    options.thumbnailCacheFolder = work + QStringLiteral("/cache-") + sceneName;
    options.settings = &settings;
    auto library = std::make_shared<FolderPhotoLibrary>(options);

    QElapsedTimer timer;
    timer.start();
    // Timed apart and reported as the index time, so the first listing of the folder does not
    // count towards images per second.
    const qsizetype images = library->fetchAssets(PhotoAssetMediaType::image, {}).size();
    const double indexSeconds = timer.elapsed() / 1000.0;

    AlbumSceneScanRunner runner(scene, library, &settings);
    timer.restart();
    runner.start();
    // No event loop runs in this program, so anything the worker posts to this thread is delivered
    // by processEvents(). Waiting for the worker alone could leave isScanning() true for good.
    while (runner.isScanning()) {
        runner.waitForWorker();
        QCoreApplication::processEvents();
    }
    const double seconds = timer.elapsed() / 1000.0;
    if (runner.failure()) {
        std::fprintf(stderr, "scan failed: %s\n", qPrintable(*runner.failure()));
        return 1;
    }
    const Planted wanted = scene == AlbumSceneFilter::documents ? Planted::document : Planted::code;
    int planted = 0;
    // Assumes the library holds exactly the generated pictures, numbered from 0 without gaps;
    // foreign or deleted files would shift this count. For 60 images it comes to 3.
    for (int i = 0; i < images; ++i)
        planted += plantedAt(i) == wanted ? 1 : 0;
    int foundPlanted = 0;
    QStringList names;
    for (const AlbumSceneAsset& hit : runner.assets()) {
        const QString name = QFileInfo(library->filePath(hit.id)).fileName();
        names.append(name);
        // Takes 00013 out of IMG_00013_doc.jpg, giving 13. A name without digits there gives 0,
        // which is an unplanted index, so the hit is listed but not counted as found.
        const int index = name.mid(4, 5).toInt();
        foundPlanted += plantedAt(index) == wanted ? 1 : 0;
    }
    // Sorting makes the hits file independent of the order in which the scan found them, so two
    // runs can be compared line by line.
    names.sort();
    if (!hitsOut.isEmpty()) {
        QFile out(hitsOut);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write((names.join(u'\n') + u'\n').toUtf8());
    }
    std::printf(
        "tolvane %s: %lld images in %.1f s (index %.1f s): %.1f images per second; %lld hits, %d of %d planted\n",
        qPrintable(sceneName), qlonglong(images), seconds, indexSeconds, images / seconds, qlonglong(names.size()),
        foundPlanted, planted);
    // Missed pictures show up in the printed line alone; the exit code reports whether the scan
    // ran, not how well it did.
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // The library must be generated before the scans read it. Its 60 pictures hold three codes and
    // three documents, and the two scans can share a work folder because their files carry the
    // scene name.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--generate={}/library", "--count=60"}},
            {{"self", "--library={}/library", "--work={}/ours", "--scene=qrCodes"}},
            {{"self", "--library={}/library", "--work={}/ours", "--scene=documents"}},
        });
    // Set before the application object is constructed, keeping a platform already chosen in the
    // environment.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString generateFolder = option(arguments, QStringLiteral("generate"));
    if (!generateFolder.isEmpty())
        return generate(generateFolder, option(arguments, QStringLiteral("count"), QStringLiteral("2000")).toInt());
    const QString libraryFolder = option(arguments, QStringLiteral("library"));
    const QString work = option(arguments, QStringLiteral("work"));
    if (libraryFolder.isEmpty() || work.isEmpty()) {
        std::fprintf(stderr,
                     "usage: %s --generate=<folder> [--count=N] | --library=<folder> --work=<folder> "
                     "--scene=qrCodes|documents [--hits-out=<file>]\n",
                     argv[0]);
        // Wrong usage exits with 2, apart from the 1 that a failed generation or scan returns.
        return 2;
    }
    return scan(libraryFolder, work, option(arguments, QStringLiteral("scene"), QStringLiteral("qrCodes")),
                option(arguments, QStringLiteral("hits-out")));
}
