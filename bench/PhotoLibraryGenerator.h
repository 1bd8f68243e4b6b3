#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A generated photo library for the library benchmarks: camera-sized JPEGs of varied content
// (gradients, shapes, fine strokes, sensor noise; some blurred, very dark or blown out) with
// EXIF capture dates spread over two years, in nested folders. About a tenth of the photos are
// near-duplicate sets of 2 to 4 shots taken seconds apart, a few are bursts named "…_BURST…",
// and a handful of short movies sit beside them. The same options always give the same files.
// The library lists itself in a hidden manifest, which the index does not see.
namespace PhotoLibraryGenerator {

enum class ShotKind { single, nearDuplicate, burst, movie };

// One file of the library.
struct Shot {
    QString relativePath; // '/' separated, below the library folder
    ShotKind kind = ShotKind::single;
    QString group;   // "set-12" or "burst-<tag>" for planted sets, empty otherwise
    QDateTime taken; // the capture time written into the file (UTC)
    QString note;    // "blur=24", "dark", "bright" or empty
};

struct Options {
    QString folder;         // created when missing; must not hold another library
    int photoCount = 10000; // movies come on top
    quint64 seed = 20240501;
    int threads = 4;      // the machine is shared; writing is CPU-bound
    bool progress = true; // a line on stderr every thousand files
};

struct Result {
    bool ok = false;
    QString error;
    QList<Shot> shots;
    qint64 bytes = 0;
    double seconds = 0;
};

Result generate(const Options& options);

// "<folder>/.photobench-manifest.tsv".
QString manifestPath(const QString& folder);
// The shots of a generated library; none when its manifest is missing or unreadable.
std::optional<QList<Shot>> readManifest(const QString& folder);

QString kindName(ShotKind kind);

} // namespace PhotoLibraryGenerator
