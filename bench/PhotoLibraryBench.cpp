// The photo library on a generated 10,000-photo library (see PhotoLibraryGenerator.h): the
// index (first build, re-index with nothing changed and with 1 % of the files touched), the
// newest-first fetch, the renderer alone (beside vipsthumbnail), the loader's 96-pixel quality
// inputs (cold and warm thumbnail cache), the quality scores with the OpenCV face detector, the
// similar-photo fingerprints and the similar-photo groups. Rates are counters per second of wall
// time; the CPU column is the whole process's.
//
//   tolvane_photo_library_bench [--count=N] [--seed=S] [--work=DIR] [--keep] [--library=DIR]
//                               [--groups-out=PREFIX] [benchmark flags]
//     generates the library into a new folder in $TMPDIR (else /var/tmp), or uses the one
//     given with --library, and removes what it wrote unless --keep is given. --groups-out
//     writes the similar-photo groups (PREFIX-300s.tsv, PREFIX-any.tsv: one group a line,
//     tab-separated paths below the library) and the timings (PREFIX-times.tsv).
//   tolvane_photo_library_bench --generate-only=DIR [--count=N] [--seed=S]
//   tolvane_photo_library_bench --summarize --library=DIR --ours=PREFIX --findimagedupes=FILE
//                               --findimagedupes-seconds=S --vips-seconds=S --vips-count=N
//     prints the comparison table of bench/photo-library-vs-tools.sh.
//   Given no arguments: a 100-photo library, within a minute.
#include "BenchScratch.h"
#include "PhotoLibraryGenerator.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAnalysisService.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoLibraryIndex.h"
#include "Platform/PhotoLibrary/PhotoThumbnailCache.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"
#include "Core/Services/SettingsStore.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>

using PhotoLibraryGenerator::Shot;
using PhotoLibraryGenerator::ShotKind;

namespace {

constexpr qint64 kWindow = 500;          // the scans' window size
constexpr qint64 kSimilarDistance = 5;   // bits of the 64-bit difference hash
constexpr double kSimilarInterval = 300; // seconds

// What the benchmarks share: the library, the folder for databases and caches, and results that
// later benchmarks start from.
struct Context {
    // Absolute by the time the benchmarks run. Main sets it from --library or to the folder it has
    // just generated.
    QString library;
    QString work;
    QString groupsOut;
    // The manifest's entries, photos and movies alike; the position in this list decides which
    // files touchOnePercent changes.
    QList<Shot> shots;
    QHash<QString, Shot> shotByPath;
    // Empty until ensureIndexed has run once.
    QHash<QString, QString> pathById; // asset id -> path below the library
    // Leaves out movies, while fileCount includes them. Index checks compare with fileCount;
    // fetches, thumbnails and fingerprints with photoCount.
    int photoCount = 0;
    int fileCount = 0;
    // Owned here and passed to each library as a bare pointer, so it must outlive them all. Main
    // resets it after the last benchmark.
    std::unique_ptr<SettingsStore> settings;
    QString warmCache;                       // a thumbnail cache filled by a cold pass
    QList<PhotoQualityInput> qualityInputs;  // the last pass's inputs, for the scores
    QList<PhotoLibraryCandidate> candidates; // the last fingerprint pass, for the groups
    QMap<QString, double> timings;           // seconds per run (or counts), for --groups-out
};
// Benchmark functions receive little beyond their state object, so what they share lives in this
// one global. Main fills it before any of them runs.
Context g;

QString databasePath()
{
    return g.work + QStringLiteral("/index.sqlite");
}

// SQLite may keep a journal or a write-ahead log beside the database. They go together with it,
// since leftovers do not belong to the new file. The empty suffix is the database itself.
void removeDatabase()
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(databasePath() + QLatin1String(suffix));
}

// Brings the index up to date (untimed) for the benchmarks that start from a built one.
void ensureIndexed()
{
    PhotoLibraryIndex index(databasePath(), g.library);
    index.refresh();
    // Filled once and then kept, so it relies on the ids staying the same for the rest of the run.
    if (g.pathById.isEmpty()) {
        for (const PhotoLibraryAsset& asset : index.assets())
            g.pathById.insert(asset.id, asset.relativePath);
    }
}

// Returns a name that is unused in this process, such as thumbnails-fetch-1 and then
// thumbnails-quality-2, as the counter is shared by all purposes. The folder itself is not
// created. Main's clean-up recognises the "thumbnails-" prefix, so the two must agree.
QString newCacheFolder(const char* purpose)
{
    static int next = 0;
    const QString folder = g.work + QStringLiteral("/thumbnails-%1-%2").arg(QLatin1String(purpose)).arg(++next);
    // The counter restarts with each process, so a kept work folder may hold this name from an
    // earlier run. A filled folder would spoil a cold measurement.
    QDir(folder).removeRecursively();
    return folder;
}

// Each call stands for a new session: a new library object over the same database and settings.
// The cache folder alone decides whether its thumbnails start cold or warm.
std::shared_ptr<FolderPhotoLibrary> openLibrary(const QString& cacheFolder)
{
    FolderPhotoLibrary::Options options;
    options.libraryFolder = g.library;
    options.databasePath = databasePath();
    options.thumbnailCacheFolder = cacheFolder;
    options.settings = g.settings.get();
    return std::make_shared<FolderPhotoLibrary>(options);
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// A later value replaces an earlier one under the same key. Google Benchmark may call a function
// several times with growing iteration counts, so the last call's figure is the one that stays.
void record(const QString& key, double value)
{
    g.timings.insert(key, value);
}

// Sets the modification time of every hundredth file to a new second, as an editor would.
int touchOnePercent(qint64 second)
{
    int touched = 0;
    // Starts at entry 0, so 250 files give three touched ones: 0, 100 and 200.
    for (qsizetype i = 0; i < g.shots.size(); i += 100) {
        const QByteArray path = QFile::encodeName(g.library + u'/' + g.shots[i].relativePath);
        // The first entry is the access time, left as it is; the second is the modification time.
        // Files that could not be changed are not counted, so the caller compares with what really
        // happened.
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(second), 0}};
        if (::utimensat(AT_FDCWD, path.constData(), times, 0) == 0)
            ++touched;
    }
    return touched;
}

// Milliseconds and wall time (the work waits on decoding threads), with the process's CPU time.
void wallClock(benchmark::internal::Benchmark* run)
{
    // Real time becomes the basis for the rates and for choosing iteration counts. By default the
    // CPU time of the main thread would be used, which misses the waiting.
    run->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

// ---- the index

void BM_IndexFirst(benchmark::State& state)
{
    // Each pass builds the index from nothing. Deleting the old database is kept out of the
    // timing, while opening the new one is part of it.
    PhotoLibraryRefreshResult result;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeDatabase();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        PhotoLibraryIndex index(databasePath(), g.library);
        result = index.refresh();
        // Added before the index object is destroyed at the end of the pass, so the recorded
        // seconds cover opening and refreshing, and the benchmark's own time includes closing as
        // well.
        seconds += timer.nsecsElapsed() / 1e9;
    }
    if (!result.success || result.added != g.fileCount)
        state.SkipWithError("the first index did not list every file");
    state.counters["files"] = result.added;
    // This kind of counter is multiplied by the iterations and divided by the time: 10,000 files
    // in each of two passes that take 4 s together give 5,000 per second.
    state.counters["files_per_s"] = benchmark::Counter(result.added, benchmark::Counter::kIsIterationInvariantRate);
    record(QStringLiteral("index_first_s"), seconds / double(state.iterations()));
}
BENCHMARK(BM_IndexFirst)->Apply(wallClock)->Iterations(2);

// Runs in two forms over an index that is already built: with nothing changed, and with a
// hundredth of the files given a new modification time before each pass.
void BM_Reindex(benchmark::State& state, bool touch)
{
    ensureIndexed();
    PhotoLibraryRefreshResult result;
    int touched = 0;
    // Starts a day back and moves on by one second per pass. Using the same second twice would
    // leave the files as the previous pass had indexed them, with nothing to find.
    qint64 second = QDateTime::currentSecsSinceEpoch() - 86400;
    double seconds = 0;
    for (auto _ : state) {
        if (touch) {
            state.PauseTiming();
            // Touching the files is the set-up for the pass and not part of it, so it happens
            // while the timing is paused.
            touched = touchOnePercent(++second);
            state.ResumeTiming();
        }
        QElapsedTimer timer;
        timer.start();
        PhotoLibraryIndex index(databasePath(), g.library);
        result = index.refresh();
        seconds += timer.nsecsElapsed() / 1e9;
    }
    // Checks the last pass in both directions: the touched files were read again and the others
    // were not. In the unchanged form touched stays 0, so a single update counts as a failure.
    if (!result.success || result.updated != touched || result.unchanged != g.fileCount - touched)
        state.SkipWithError("the re-index did not find exactly the touched files");
    state.counters["files_per_s"] =
        benchmark::Counter(result.updated + result.unchanged, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["reread"] = result.updated;
    record(touch ? QStringLiteral("reindex_touched_s") : QStringLiteral("reindex_unchanged_s"),
           seconds / double(state.iterations()));
}
BENCHMARK_CAPTURE(BM_Reindex, unchanged, false)->Apply(wallClock)->Iterations(5);
BENCHMARK_CAPTURE(BM_Reindex, touched_1pct, true)->Apply(wallClock)->Iterations(5);

// ---- the fetch

bool newestFirst(const QList<PhotoAsset>& assets)
{
    // Pairs in which either photo has no date are passed over, and equal dates are in order. A
    // list of fewer than two entries counts as sorted.
    for (qsizetype i = 1; i < assets.size(); ++i) {
        if (assets[i - 1].creationDate && assets[i].creationDate
            && *assets[i - 1].creationDate < *assets[i].creationDate)
            return false;
    }
    return true;
}

PhotoFetchOptions newestFirstOptions()
{
    PhotoFetchOptions options;
    options.newestFirst = true;
    return options;
}

// The first fetch of a session: a new library walks the folder through the index.
void BM_FetchAllImagesNewestFirst_NewSession(benchmark::State& state)
{
    ensureIndexed();
    const QString cache = newCacheFolder("fetch");
    QList<PhotoAsset> assets;
    for (auto _ : state) {
        // Built inside the timed loop on purpose of the measurement: the new object has no listing
        // yet, so the pass pays for opening, refreshing and fetching.
        auto library = openLibrary(cache);
        assets = library->fetchAssets(PhotoAssetMediaType::image, newestFirstOptions());
    }
    // The fetch asks for images, so movies must be missing from the result and the photo count is
    // the right size to compare with.
    if (assets.size() != g.photoCount || !newestFirst(assets))
        state.SkipWithError("the fetch did not list every photo newest first");
    state.counters["assets_per_s"] = benchmark::Counter(assets.size(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FetchAllImagesNewestFirst_NewSession)->Apply(wallClock)->Iterations(5);

// Later fetches while the library's listing is fresh (it is trusted for a few seconds).
void BM_FetchAllImagesNewestFirst_ListingFresh(benchmark::State& state)
{
    ensureIndexed();
    auto library = openLibrary(newCacheFolder("fetch"));
    QElapsedTimer age;
    QList<PhotoAsset> assets;
    for (auto _ : state) {
        // The invalid clock forces a refresh before the first fetch. Afterwards the listing is
        // renewed, untimed, once it is more than a second old, so a timed fetch does not have to
        // walk the folder itself.
        if (!age.isValid() || age.elapsed() > 1000) {
            state.PauseTiming();
            library->refresh();
            age.start();
            state.ResumeTiming();
        }
        assets = library->fetchAssets(PhotoAssetMediaType::image, newestFirstOptions());
    }
    if (assets.size() != g.photoCount || !newestFirst(assets))
        state.SkipWithError("the fetch did not list every photo newest first");
    state.counters["assets_per_s"] = benchmark::Counter(assets.size(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FetchAllImagesNewestFirst_ListingFresh)->Apply(wallClock);

// ---- thumbnails

// The renderer alone, one file after another on one thread, 96 x 96 aspect fit as
// vipsthumbnail --size 96x96 makes them: the like-for-like figure beside vipsthumbnail.
void BM_Renderer96Fit_OneThread(benchmark::State& state)
{
    // Paths are collected before the timing, without the movies, so the loop measures the
    // rendering calls alone.
    QStringList paths;
    for (const Shot& shot : std::as_const(g.shots)) {
        if (shot.kind != ShotKind::movie)
            paths.append(g.library + u'/' + shot.relativePath);
    }
    int made = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Reset per pass, so the check below compares one pass's thumbnails with the number of
        // photos.
        made = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QString& path : std::as_const(paths)) {
            if (PhotoThumbnailRenderer::render(path, false, QSize(96, 96), PhotoImageContentMode::aspectFit))
                ++made;
        }
        seconds += timer.nsecsElapsed() / 1e9;
    }
    if (made != paths.size())
        state.SkipWithError("some photos gave no thumbnail");
    state.counters["thumbnails_per_s"] = benchmark::Counter(made, benchmark::Counter::kIsIterationInvariantRate);
    record(QStringLiteral("renderer96_fit_s"), seconds / double(state.iterations()));
}
BENCHMARK(BM_Renderer96Fit_OneThread)->Apply(wallClock)->Iterations(1);

// Goes through the library in windows as the scans do: 1,200 photos are asked for from 0, 500 and
// 1,000, and the last window reaches past the end. Shared by the timed passes and by the untimed
// filling of a cache.
QList<PhotoQualityInput> allQualityInputs(const std::shared_ptr<FolderPhotoLibrary>& library)
{
    PhotoLibraryAssetLoader loader(library);
    QList<PhotoQualityInput> inputs;
    for (qint64 start = 0; start < g.photoCount; start += kWindow)
        inputs += loader.qualityInputs(start, kWindow);
    return inputs;
}

// The loader's quality inputs over the whole library in windows of 500, through the library's
// image requests. Cold: an empty thumbnail cache; warm: a new session over the cache a cold
// pass filled (the memory cache holds far fewer than 10,000 thumbnails, so warm reads disk).
void BM_QualityInputs(benchmark::State& state, bool warm)
{
    ensureIndexed();
    QList<PhotoQualityInput> inputs;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Usually the cold run has left a filled cache. When the benchmark filter selects the warm
        // run alone, one untimed pass fills it here.
        if (warm && g.warmCache.isEmpty()) {
            g.warmCache = newCacheFolder("quality");
            allQualityInputs(openLibrary(g.warmCache));
        }
        const QString cache = warm ? g.warmCache : newCacheFolder("quality");
        // Opening the library and bringing its listing up to date happen while the clock is
        // paused, so the timed part is the loader's requests and the thumbnails behind them.
        auto library = openLibrary(cache);
        library->refresh();
        // Frees the previous pass's images before the timing resumes.
        inputs.clear();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        inputs = allQualityInputs(library);
        seconds += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        // The library is let go before its cache folder is trimmed and measured, and the time for
        // closing it is not counted.
        library.reset();
        if (!warm) {
            // The cold pass hands its filled folder on as the new warm cache and deletes the one
            // before, so repeated passes do not pile up caches on the disk.
            if (!g.warmCache.isEmpty())
                QDir(g.warmCache).removeRecursively();
            g.warmCache = cache;
            // The disk bound is checked every 64 inserts by walking the whole cache folder, on
            // the inserting thread: the cost of one walk over the filled folder.
            PhotoThumbnailCache filled(cache);
            QElapsedTimer walk;
            walk.start();
            filled.trimDisk();
            state.counters["trim_walk_ms"] = walk.nsecsElapsed() / 1e6;
        }
        state.ResumeTiming();
    }
    if (inputs.size() != g.photoCount)
        state.SkipWithError("some photos gave no quality input");
    state.counters["thumbnails_per_s"] =
        benchmark::Counter(inputs.size(), benchmark::Counter::kIsIterationInvariantRate);
    if (!warm)
        state.counters["cache_MB"] = folderBytes(g.warmCache) / 1e6;
    record(warm ? QStringLiteral("quality_inputs_warm_s") : QStringLiteral("quality_inputs_cold_s"),
           seconds / double(state.iterations()));
    // Left for BM_QualityScores, which then needs no loading of its own. Whichever form runs last
    // supplies the inputs.
    g.qualityInputs = inputs;
}
BENCHMARK_CAPTURE(BM_QualityInputs, cold, false)->Apply(wallClock)->Iterations(1);
BENCHMARK_CAPTURE(BM_QualityInputs, warm, true)->Apply(wallClock)->Iterations(1);

// ---- quality scores

// The kind of photo a manifest note stands for: sound, blur_light (the blur spans under about a
// pixel of a 96-pixel thumbnail), blur_heavy, dark or bright.
QString defect(const QString& note)
{
    if (note.isEmpty())
        return QStringLiteral("sound");
    if (note.startsWith(u"blur="))
        return note.mid(5).toInt() >= 24 ? QStringLiteral("blur_heavy") : QStringLiteral("blur_light");
    return note;
}

// rankQualityCandidates on the 96-pixel thumbnails, with the real face detector and without one
// (its share of the time). Also counts what the review would list, by the planted defects.
void BM_QualityScores(benchmark::State& state, bool faces)
{
    // Normally the inputs come from BM_QualityInputs. If the filter left that out, they are loaded
    // here before the timing, from the warm cache when there is one.
    if (g.qualityInputs.isEmpty()) {
        ensureIndexed();
        g.qualityInputs =
            allQualityInputs(openLibrary(g.warmCache.isEmpty() ? newCacheFolder("quality") : g.warmCache));
    }
    // The null detector gives the second form, and the difference between the two times is what
    // face detection costs.
    const PhotoQualityAnalysisService service(faces ? PhotoFaceDetector::standard() : nullptr);
    QList<PhotoQualityCandidate> candidates;
    for (auto _ : state)
        candidates = service.rankQualityCandidates(g.qualityInputs);
    if (candidates.size() != g.qualityInputs.size())
        state.SkipWithError("some thumbnails could not be scored");
    state.counters["scores_per_s"] =
        benchmark::Counter(candidates.size(), benchmark::Counter::kIsIterationInvariantRate);
    int withFace = 0;
    // has_value adds 0 or 1, so this counts the photos for which a face quality was found.
    for (const PhotoQualityCandidate& candidate : std::as_const(candidates))
        withFace += candidate.score.faceQuality.has_value();
    state.counters["with_face"] = withFace;

    // What the review lists, and the median sharpness it sees, by the defect planted in the photo.
    QMap<QString, int> planted;
    QMap<QString, int> listed;
    QMap<QString, QList<double>> sharpness;
    for (const Shot& shot : std::as_const(g.shots)) {
        if (shot.kind != ShotKind::movie)
            ++planted[defect(shot.note)];
    }
    // Leads from the asset id to the path, from there to the manifest entry and its note. Lookups
    // that miss give empty values, and an empty note counts as "sound", so the id map has to be
    // filled before this point.
    for (const PhotoQualityCandidate& candidate : std::as_const(candidates))
        sharpness[defect(g.shotByPath.value(g.pathById.value(candidate.assetID)).note)].append(
            candidate.score.sharpness);
    for (const PhotoQualityCandidate& candidate : PhotoQualityAnalysisService::reviewCandidates(candidates))
        ++listed[defect(g.shotByPath.value(g.pathById.value(candidate.assetID)).note)];
    // Goes by the planted defects and not by the listed ones, so a defect that the review missed
    // entirely still shows up with a count of 0.
    for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
        QList<double>& values = sharpness[it.key()];
        state.counters["review_" + it.key().toStdString()] = listed.value(it.key());
        if (!values.isEmpty()) {
            // Puts just the middle element in its place, which is cheaper than sorting. With an
            // even count this is the upper of the two middle values: index 2 of four.
            std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
            state.counters["sharpness_p50_" + it.key().toStdString()] = values[values.size() / 2];
        }
    }
    // What was planted is the same for both forms, so it is printed by one of them. The flush
    // keeps the line in place among the benchmark's own output.
    if (faces) {
        std::printf("planted:");
        for (auto it = planted.cbegin(); it != planted.cend(); ++it)
            std::printf(" %s %d", qPrintable(it.key()), it.value());
        std::printf("\n");
        std::fflush(stdout);
    }
}
BENCHMARK_CAPTURE(BM_QualityScores, opencv_faces, true)->Apply(wallClock)->Iterations(1);
BENCHMARK_CAPTURE(BM_QualityScores, no_face_detector, false)->Apply(wallClock)->Iterations(1);

// ---- similar photos

QList<PhotoLibraryCandidate> allCandidates(const std::shared_ptr<FolderPhotoLibrary>& library)
{
    PhotoLibraryAssetLoader loader(library);
    QList<PhotoLibraryCandidate> candidates;
    for (qint64 start = 0; start < g.photoCount; start += kWindow)
        candidates += loader.similarPhotos(start, kWindow);
    return candidates;
}

// The loader's similar-photo candidates (72-pixel thumbnails and their difference hashes) over
// the whole library in windows of 500; cold and warm thumbnail cache as above.
void BM_SimilarPhotoFingerprints(benchmark::State& state, bool warm)
{
    ensureIndexed();
    // Static, so the folder filled by the cold form is still known when the warm form calls this
    // function. It is kept apart from g.warmCache, which holds thumbnails of another size.
    static QString filled;
    QList<PhotoLibraryCandidate> candidates;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // With the warm form run alone there is no filled folder yet, so one untimed pass makes
        // it.
        if (warm && filled.isEmpty()) {
            filled = newCacheFolder("similar");
            allCandidates(openLibrary(filled));
        }
        const QString cache = warm ? filled : newCacheFolder("similar");
        auto library = openLibrary(cache);
        library->refresh();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        candidates = allCandidates(library);
        seconds += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        // Closed while the clock is paused and before the folder changes hands. A cold pass then
        // deletes the previous folder and leaves its own for the warm form.
        library.reset();
        if (!warm) {
            if (!filled.isEmpty())
                QDir(filled).removeRecursively();
            filled = cache;
        }
        state.ResumeTiming();
    }
    // Two things can go wrong, a photo missing from the list or one listed without a fingerprint,
    // and the check below covers both.
    int fingerprinted = 0;
    for (const PhotoLibraryCandidate& candidate : std::as_const(candidates))
        fingerprinted += candidate.fingerprint.has_value();
    if (candidates.size() != g.photoCount || fingerprinted != g.photoCount)
        state.SkipWithError("some photos got no fingerprint");
    state.counters["fingerprints_per_s"] =
        benchmark::Counter(fingerprinted, benchmark::Counter::kIsIterationInvariantRate);
    record(warm ? QStringLiteral("fingerprints_warm_s") : QStringLiteral("fingerprints_cold_s"),
           seconds / double(state.iterations()));
    // Kept for BM_SimilarGroups, which would otherwise have to make the fingerprints again.
    g.candidates = candidates;
}
BENCHMARK_CAPTURE(BM_SimilarPhotoFingerprints, cold, false)->Apply(wallClock)->Iterations(1);
BENCHMARK_CAPTURE(BM_SimilarPhotoFingerprints, warm, true)->Apply(wallClock)->Iterations(1);

// Writes the form that readGroups takes back in: one group a line, paths parted by tabs. QSaveFile
// puts the file in place at commit, so a failure does not leave half a file under the final name.
bool writeGroups(const QString& path, const QList<SimilarPhotoGroup>& groups)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const SimilarPhotoGroup& group : groups) {
        QStringList paths;
        for (const PhotoLibraryCandidate& candidate : group.candidates)
            paths.append(g.pathById.value(candidate.id));
        out << paths.join(u'\t') << '\n';
    }
    // The stream has a buffer of its own, which must reach the file before commit closes it.
    out.flush();
    return file.commit();
}

// The groups over all candidates: within 5 bits and 300 s as the tool asks, and within 5 bits
// at any time apart (what a tool without dates would find). The candidates' dates come from the
// index in local time; the "utc_dates" runs hand in the same instants in UTC, which shows what
// the time-zone conversions inside date comparisons cost.
void BM_SimilarGroups(benchmark::State& state, double interval, bool utcDates)
{
    // Filled from scratch, untimed, when the fingerprint benchmarks were filtered out.
    if (g.candidates.isEmpty()) {
        ensureIndexed();
        g.candidates = allCandidates(openLibrary(newCacheFolder("similar")));
    }
    // A copy, so that turning the dates to UTC does not reach the shared list that the next forms
    // start from.
    QList<PhotoLibraryCandidate> candidates = g.candidates;
    if (utcDates) {
        for (PhotoLibraryCandidate& candidate : candidates) {
            if (candidate.creationDate)
                candidate.creationDate = candidate.creationDate->toUTC();
        }
    }
    QList<SimilarPhotoGroup> groups;
    QElapsedTimer timer;
    // Started after the conversion, so the dates' change to UTC is not part of the figure. One
    // clock spans all passes, and the sum is divided by their number.
    timer.start();
    for (auto _ : state)
        groups = PhotoLibraryAnalysisService::similarGroups(candidates, kSimilarDistance, interval);
    const double seconds = timer.nsecsElapsed() / 1e9 / double(state.iterations());
    qsizetype grouped = 0;
    for (const SimilarPhotoGroup& group : std::as_const(groups))
        grouped += group.candidates.size();
    state.counters["candidates_per_s"] =
        benchmark::Counter(candidates.size(), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["groups"] = groups.size();
    state.counters["grouped_photos"] = grouped;
    // The UTC forms report counters only. Going on would replace the timings and group files of
    // the local-time forms, which use the same names.
    if (utcDates)
        return;
    // An infinite interval means "at any time apart", so finiteness tells the two forms apart and
    // picks the key and the file name.
    const bool timed = std::isfinite(interval);
    record(timed ? QStringLiteral("groups_300s_s") : QStringLiteral("groups_any_s"), seconds);
    if (!g.groupsOut.isEmpty()
        && !writeGroups(g.groupsOut + (timed ? QStringLiteral("-300s.tsv") : QStringLiteral("-any.tsv")), groups))
        state.SkipWithError("could not write the groups");
}
constexpr double kAnyTime = std::numeric_limits<double>::infinity();
BENCHMARK_CAPTURE(BM_SimilarGroups, within_300s, kSimilarInterval, false)->Apply(wallClock);
BENCHMARK_CAPTURE(BM_SimilarGroups, within_300s_utc_dates, kSimilarInterval, true)->Apply(wallClock);
BENCHMARK_CAPTURE(BM_SimilarGroups, any_time_apart, kAnyTime, false)->Apply(wallClock);
BENCHMARK_CAPTURE(BM_SimilarGroups, any_time_apart_utc_dates, kAnyTime, true)->Apply(wallClock);

// ---- the comparison table

struct GroupScore {
    int groups = 0;
    int grouped = 0;
    int setsComplete = 0;
    int setsPartial = 0;
    int sets = 0;
    int burstsComplete = 0;
    int burstsPartial = 0;
    int bursts = 0;
    int extraGroups = 0; // no two photos of one planted set
    int extraPhotos = 0;
    int mixedGroups = 0; // a planted set joined by photos from outside it
};

// No value means that the file could not be read, while an empty list means that the tool found no
// groups. The table shows the two differently.
std::optional<QList<QStringList>> readGroups(const QString& path, const QString& library)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QList<QStringList> groups;
    QTextStream in(&file);
    // Cleaning the path drops a trailing slash, so adding one gives a single separator whatever
    // way the folder was typed.
    const QString prefix = QDir::cleanPath(library) + u'/';
    while (!in.atEnd()) {
        QStringList group;
        // Brings the tools' spellings to the manifest's form: "./a/b.jpg" and the full path below
        // the library both become "a/b.jpg". Without this the lookups in scoreGroups would miss.
        for (QString path : in.readLine().split(u'\t', Qt::SkipEmptyParts)) {
            if (path.startsWith(u"./"))
                path = path.mid(2);
            else if (path.startsWith(prefix))
                path = path.mid(prefix.size());
            group.append(path);
        }
        // A line with a single path is not a group and is left out.
        if (group.size() >= 2)
            groups.append(group);
    }
    return groups;
}

// Scores twice over: first each found group is judged by whose photos it holds, then each planted
// set by the best group found for it. Photos that belong to no set are allowed in groups but count
// as outsiders.
GroupScore scoreGroups(const QList<QStringList>& groups, const QList<Shot>& shots)
{
    GroupScore score;
    QHash<QString, QString> setOf;
    QHash<QString, int> setSize;
    // Maps each planted photo to its set and counts the set's size, which is the mark for
    // "complete" at the end.
    for (const Shot& shot : shots) {
        if (!shot.group.isEmpty()) {
            setOf.insert(shot.relativePath, shot.group);
            ++setSize[shot.group];
        }
    }
    QHash<QString, int> best; // the most members of a set found together
    for (const QStringList& group : groups) {
        ++score.groups;
        score.grouped += group.size();
        QHash<QString, int> members;
        // Photos without a planted set get an empty name from the lookup, so they all gather under
        // the empty key.
        for (const QString& path : group)
            ++members[setOf.value(path)];
        bool planted = false;
        int outsiders = 0;
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            if (it.key().isEmpty()) {
                outsiders += it.value();
                continue;
            }
            // Keeps the largest share found in one group and does not add shares up: a set of five
            // split into three and two scores three, which is partial.
            best[it.key()] = std::max(best.value(it.key()), it.value());
            planted = planted || it.value() >= 2;
        }
        // Take sets A and B and an unplanted x. A group of A1, B1 and x has no pair from one set,
        // so it is extra with three photos. A1, A2 and x is mixed, and so is A1, A2 and B1,
        // because a second set has joined.
        if (!planted) {
            ++score.extraGroups;
            score.extraPhotos += group.size();
        } else if (outsiders > 0 || members.size() - (members.contains(QString()) ? 1 : 0) > 1) {
            ++score.mixedGroups;
        }
    }
    // Sets that no group touched are visited too, with a best share of 0. They and those with one
    // photo found add to the total alone.
    for (auto it = setSize.cbegin(); it != setSize.cend(); ++it) {
        const bool burst = it.key().startsWith(u"burst-");
        const int found = best.value(it.key());
        // The conditional yields the counter itself, so the increment lands in the burst or the
        // set field.
        ++(burst ? score.bursts : score.sets);
        if (found == it.value())
            ++(burst ? score.burstsComplete : score.setsComplete);
        else if (found >= 2)
            ++(burst ? score.burstsPartial : score.setsPartial);
    }
    return score;
}

// A file that cannot be opened gives an empty map, and lines without exactly two fields are passed
// over. Callers then read 0 for the missing keys.
QMap<QString, double> readTimings(const QString& path)
{
    QMap<QString, double> timings;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QStringList fields = in.readLine().split(u'\t');
            if (fields.size() == 2)
                timings.insert(fields[0], fields[1].toDouble());
        }
    }
    return timings;
}

// Returns the value of the first "name=value" argument, or an empty string. The character after
// the name must be the equals sign, so "--findimagedupes" does not pick up
// "--findimagedupes-seconds=9". Reading that character is within bounds, because the whole name
// has matched by then.
QString option(int argc, char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return QString::fromLocal8Bit(argv[i] + length + 1);
    }
    return {};
}

// Matches the whole argument, so "--keep=1" does not count as "--keep".
bool flag(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

// Runs no benchmark: it reads the files an earlier run wrote with --groups-out and the other
// tools' results, and scores all of them against the same manifest. A missing manifest ends it; a
// missing group file costs just that row its score.
int summarize(int argc, char** argv)
{
    const QString library = option(argc, argv, "--library");
    const QString ours = option(argc, argv, "--ours");
    const auto shots = PhotoLibraryGenerator::readManifest(library);
    if (!shots) {
        std::fprintf(stderr, "no manifest in %s\n", qPrintable(library));
        return 1;
    }
    const QMap<QString, double> timings = readTimings(ours + QStringLiteral("-times.tsv"));
    int photos = 0;
    for (const Shot& shot : *shots)
        photos += shot.kind != ShotKind::movie;

    struct Row {
        QString tool;
        double seconds = 0;
        std::optional<GroupScore> score;
    };
    QList<Row> rows;
    const double fingerprints = timings.value(QStringLiteral("fingerprints_cold_s"));
    // Grouping alone would not compare with a tool that reads the images too, so the cold
    // fingerprint time is added to each of these rows.
    for (const auto& [label, suffix, key] : {std::tuple{"tolvane, 5 bits, 300 s", "-300s.tsv", "groups_300s_s"},
                                             std::tuple{"tolvane, 5 bits, any time", "-any.tsv", "groups_any_s"}}) {
        const auto groups = readGroups(ours + QLatin1String(suffix), library);
        rows.append({QLatin1String(label), fingerprints + timings.value(QLatin1String(key)),
                     groups ? std::optional(scoreGroups(*groups, *shots)) : std::nullopt});
    }
    const auto theirs = readGroups(option(argc, argv, "--findimagedupes"), library);
    rows.append({QStringLiteral("findimagedupes, 90 %"), option(argc, argv, "--findimagedupes-seconds").toDouble(),
                 theirs ? std::optional(scoreGroups(*theirs, *shots)) : std::nullopt});

    std::printf("\n== similar photos over %d photos (tolvane: cold 72 px fingerprints + grouping)\n", photos);
    std::printf("%-27s %9s %9s %7s %8s %16s %16s %13s %7s\n", "tool", "time (s)", "photos/s", "groups", "grouped",
                "sets all/part/n", "bursts all/part/n", "extra (photos)", "mixed");
    // A row without a score still shows its time, so a missing file is visible in the table
    // instead of dropping out.
    for (const Row& row : std::as_const(rows)) {
        if (!row.score) {
            std::printf("%-27s %9.1f   (no groups file)\n", qPrintable(row.tool), row.seconds);
            continue;
        }
        const GroupScore& s = *row.score;
        std::printf("%-27s %9.1f %9.1f %7d %8d %16s %16s %13s %7d\n", qPrintable(row.tool), row.seconds,
                    row.seconds > 0 ? photos / row.seconds : 0.0, s.groups, s.grouped,
                    qPrintable(QStringLiteral("%1/%2/%3").arg(s.setsComplete).arg(s.setsPartial).arg(s.sets)),
                    qPrintable(QStringLiteral("%1/%2/%3").arg(s.burstsComplete).arg(s.burstsPartial).arg(s.bursts)),
                    qPrintable(QStringLiteral("%1 (%2)").arg(s.extraGroups).arg(s.extraPhotos)), s.mixedGroups);
    }
    std::printf("  all: one group holds the whole planted set; part: at least two of its photos share a group;\n"
                "  extra: groups without two photos of one planted set; mixed: planted groups joined by others.\n");

    const double vipsSeconds = option(argc, argv, "--vips-seconds").toDouble();
    const int vipsCount = option(argc, argv, "--vips-count").toInt();
    std::printf("\n== 96-pixel thumbnails over %d photos\n", photos);
    std::printf("%-52s %9s %13s\n", "tool", "time (s)", "thumbnails/s");
    // A time of 0 means that the figure was not measured or not passed in. Such rows are left out,
    // which also keeps the division defined.
    const auto thumbnails = [&](const char* label, double seconds, int count) {
        if (seconds > 0)
            std::printf("%-52s %9.1f %13.1f\n", label, seconds, count / seconds);
    };
    thumbnails("tolvane renderer, 96x96 fit, one thread", timings.value(QStringLiteral("renderer96_fit_s")), photos);
    thumbnails("tolvane loader qualityInputs, 96 fill, cold cache",
               timings.value(QStringLiteral("quality_inputs_cold_s")), photos);
    thumbnails("tolvane loader qualityInputs, 96 fill, warm cache",
               timings.value(QStringLiteral("quality_inputs_warm_s")), photos);
    thumbnails("vipsthumbnail --size 96x96 (writes JPEG files)", vipsSeconds, vipsCount);
    return 0;
}

// Writes a key, a tab and the seconds per line, as readTimings expects. Four decimals keep a tenth
// of a millisecond.
bool writeTimings(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (auto it = g.timings.cbegin(); it != g.timings.cend(); ++it)
        out << it.key() << '\t' << QString::number(it.value(), 'f', 4) << '\n';
    out.flush();
    return file.commit();
}

void printLibrary(const PhotoLibraryGenerator::Result& result, const QString& folder)
{
    int photos = 0, sets = 0, setPhotos = 0, bursts = 0, burstPhotos = 0, movies = 0, poor = 0;
    QSet<QString> groups;
    for (const Shot& shot : result.shots) {
        photos += shot.kind != ShotKind::movie;
        movies += shot.kind == ShotKind::movie;
        // The group name goes into the set after the test, so a group is counted at its first
        // photo and not again at the later ones.
        poor += !shot.note.isEmpty();
        if (shot.kind == ShotKind::nearDuplicate) {
            ++setPhotos;
            sets += !groups.contains(shot.group);
        } else if (shot.kind == ShotKind::burst) {
            ++burstPhotos;
            bursts += !groups.contains(shot.group);
        }
        groups.insert(shot.group);
    }
    std::printf("library %s: %d photos (%d in %d near-duplicate sets, %d in %d bursts, %d blurred, dark or "
                "blown out), %d movies, %.2f GB, written in %.1f s\n",
                qPrintable(folder), photos, setPhotos, sets, burstPhotos, bursts, poor, movies, result.bytes / 1e9,
                result.seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // /tmp may be memory; a 3 GB library belongs on disk. --keep leaves the work folder.
    std::optional<BenchScratch> scratch;
    if (!flag(argc, argv, "--keep"))
        scratch.emplace("/var/tmp");
    // Must come before the application object, which reads it. The offscreen default lets the
    // benchmark run without a display and gives way to a value already set.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    // Nothing here may land in the real home's settings or caches.
    QStandardPaths::setTestModeEnabled(true);

    // Needs neither a library of its own nor a work folder, so it leaves before either is set up.
    if (flag(argc, argv, "--summarize"))
        return summarize(argc, argv);

    PhotoLibraryGenerator::Options generation;
    // Given no arguments: a small library, done within a minute.
    if (argc == 1)
        generation.photoCount = 100;
    if (const QString count = option(argc, argv, "--count"); !count.isEmpty())
        generation.photoCount = count.toInt();
    if (const QString seed = option(argc, argv, "--seed"); !seed.isEmpty())
        generation.seed = seed.toULongLong();
    // Text that is not a number converts to 0 and is caught here together with negative counts.
    if (generation.photoCount <= 0) {
        std::fprintf(stderr, "--count must be a positive number\n");
        return 1;
    }

    // Leaves before the work folder is made, so nothing but the library is written, and there is
    // nothing to clean up.
    if (const QString target = option(argc, argv, "--generate-only"); !target.isEmpty()) {
        generation.folder = target;
        const PhotoLibraryGenerator::Result result = PhotoLibraryGenerator::generate(generation);
        if (!result.ok) {
            std::fprintf(stderr, "could not write the library: %s\n", qPrintable(result.error));
            return 1;
        }
        printLibrary(result, target);
        return 0;
    }

    const bool keep = flag(argc, argv, "--keep");
    QString work = option(argc, argv, "--work");
    std::unique_ptr<QTemporaryDir> temporary;
    if (work.isEmpty()) {
        // /tmp may be memory; a 3 GB library belongs on disk.
        const QString base = qEnvironmentVariable("TMPDIR", QStringLiteral("/var/tmp"));
        // The X's are replaced by random characters, so runs at the same time get folders of their
        // own. This object stays alive until main returns and removes the folder then, unless
        // --keep turned that off.
        temporary = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tolvane-photobench-XXXXXX"));
        if (!temporary->isValid()) {
            std::fprintf(stderr, "cannot create a folder in %s\n", qPrintable(base));
            return 1;
        }
        temporary->setAutoRemove(!keep);
        work = temporary->path();
    } else if (!QDir().mkpath(work)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(work));
        return 1;
    }
    g.work = QDir(work).absolutePath();
    g.library = option(argc, argv, "--library");
    // Remembered now because g.library is filled in just below. The clean-up must later tell a
    // library made here from one that belongs to the caller.
    const bool generated = g.library.isEmpty();
    if (generated) {
        g.library = g.work + QStringLiteral("/library");
        generation.folder = g.library;
        std::printf("writing the library (%d photos) into %s\n", generation.photoCount, qPrintable(g.library));
        std::fflush(stdout);
        const PhotoLibraryGenerator::Result result = PhotoLibraryGenerator::generate(generation);
        if (!result.ok) {
            std::fprintf(stderr, "could not write the library: %s\n", qPrintable(result.error));
            return 1;
        }
        printLibrary(result, g.library);
    }
    g.library = QDir(g.library).absolutePath();
    // A library made a moment ago is read back through its manifest like one given with --library,
    // so both take the same path from here on.
    const auto shots = PhotoLibraryGenerator::readManifest(g.library);
    if (!shots) {
        std::fprintf(stderr, "%s has no readable manifest: make it with --generate-only\n", qPrintable(g.library));
        return 1;
    }
    g.shots = *shots;
    // One pass builds the lookup by path and counts the photos; the benchmarks use that count as
    // the expected size of their results.
    for (const Shot& shot : std::as_const(g.shots)) {
        g.shotByPath.insert(shot.relativePath, shot);
        g.photoCount += shot.kind != ShotKind::movie;
    }
    g.fileCount = int(g.shots.size());
    g.groupsOut = option(argc, argv, "--groups-out");
    // Has to exist, with its value written, before the first benchmark, because openLibrary passes
    // this store to each library it opens.
    g.settings = std::make_unique<SettingsStore>(g.work + QStringLiteral("/settings.ini"));
    g.settings->setString(QStringLiteral("photo-library.access"), QStringLiteral("authorized"));

    // Takes the flags it knows out of argv. This program's own options were read before and are
    // not reported as unknown, since no check for leftovers is made.
    benchmark::Initialize(&argc, argv);
    // Benchmarks run in the order they are registered above. The index comes first, cold forms
    // fill the caches for the warm ones, and the fingerprints are ready for the groups. A filter
    // can break that chain, so the later ones make what they miss themselves.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    int status = 0;
    // A failed write sets the exit code but does not return, so the clean-up below still takes
    // place.
    if (!g.groupsOut.isEmpty() && !writeTimings(g.groupsOut + QStringLiteral("-times.tsv"))) {
        std::fprintf(stderr, "could not write %s-times.tsv\n", qPrintable(g.groupsOut));
        status = 1;
    }
    // Released before settings.ini is removed. As part of a global, the store would otherwise live
    // on past the end of main and the application object.
    g.settings.reset();
    // Three cases: --keep leaves it all, a temporary folder removes itself at the end, and a
    // folder given with --work is cleared by name here.
    if (keep) {
        std::printf("kept %s\n", qPrintable(g.work));
    } else if (!temporary) {
        // A folder given with --work keeps only what was there before.
        for (const QString& entry : QDir(g.work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString path = g.work + u'/' + entry;
            // A folder called "library" is deleted only when this run generated it.
            if (entry.startsWith(u"thumbnails-") || (generated && entry == u"library"))
                QDir(path).removeRecursively();
            else if (entry.startsWith(u"index.sqlite") || entry == u"settings.ini")
                QFile::remove(path);
        }
    }
    return status;
}
