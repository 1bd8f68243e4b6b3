// The duplicate and large-file finders on a generated tree, for disk-tools-vs-tools.sh:
//   --generate=DIR [--files=N]      lay out the tree (planted copies, decoys, links, hidden copies,
//                                   sparse large files)
//   --generate-media=DIR [--files=N] [--megabytes=M]
//                                   a tree of N files holding about M MiB, as a photo and document
//                                   folder does: mostly small files, some of a few MiB, every tenth
//                                   file copied once elsewhere, every fiftieth with a same-size decoy
//   --duplicates=DIR [--no-prefilter] print the groups, one per line (paths joined by tabs)
//   --large=DIR                     print the large files' paths, one per line
//   --stall-duplicates=DIR, --stall-large=DIR
//                                   run the screen's model on the GUI thread's event loop and print
//                                   the longest time that loop went without turning
#include "BenchScratch.h"
#include "Features/Organization/DiskTools/DiskDuplicateFinderScreenModel.h"
#include "Features/Organization/DiskTools/DiskDuplicateFinderService.h"
#include "Features/Organization/DiskTools/LargeFileDiscoveryScreenModel.h"
#include "Features/Organization/DiskTools/LargeFileScanner.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// One step of a xorshift generator, which changes `state` in place and returns it: from 1 it goes
// to 8193, then 8257, then 1082269761. A state of 0 would stay 0 for good, so callers have to
// start from another value.
quint64 benchNext(quint64& state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// The bytes depend only on seed and size, so a tree can be generated again exactly. The + 1 keeps
// seed 0 off the generator's dead state 0.
QByteArray benchContents(quint64 seed, qint64 size)
{
    // Left uninitialized because the two loops below cover every byte: with size 20 the first
    // fills 0 to 15 and the second 16 to 19.
    QByteArray bytes(size, Qt::Uninitialized);
    quint64 state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (qint64 i = 0; i + 8 <= size; i += 8) {
        const quint64 value = benchNext(state);
        memcpy(bytes.data() + i, &value, 8);
    }
    // Rounds the size down to a multiple of 8 to find where the whole words ended: 500 gives 496,
    // which leaves four bytes. Each takes the low byte of a fresh number.
    for (qint64 i = size & ~qint64(7); i < size; ++i)
        bytes[i] = char(benchNext(state));
    return bytes;
}

// Replaces an existing file but makes no folders, so the callers lay those out first. A file that
// can't be opened is passed over without a message, and the callers count it all the same.
void benchWrite(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    // The result is named only because the C library may mark write() so that dropping it gives a
    // compiler warning.
    [[maybe_unused]] const auto written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

// Mostly unique files of 1-4 KiB with a share of 17-128 KiB ones (past the prefilter), of which
// every 50th has two copies elsewhere, every 100th a same-size decoy differing in its first,
// middle or last byte; hard links, symbolic links, hidden copies, tiny copies below 1 KiB and
// sparse large files for the large-file finder.
void generateTree(const QString& root, int files)
{
    // The POSIX calls need the path in the file system's encoding, whereas QDir takes the QString,
    // so both forms are kept.
    const QByteArray base = QFile::encodeName(root);
    QDir().mkpath(root);
    // At least one folder, because folderOf() takes the remainder by this number. 5000 files give
    // 50 folders.
    const int folders = qMax(1, files / 100);
    // Creating the sub folder creates its parent too, so one call makes both places that
    // folderOf() can name.
    for (int f = 0; f < folders; ++f)
        QDir().mkpath(root + QStringLiteral("/d%1/sub").arg(f, 4, 10, QLatin1Char('0')));
    QDir().mkpath(root + QStringLiteral("/.hidden"));
    // Wraps round the folders, so callers may add any offset to i. With 50 folders, 7 gives d0007
    // and 57 gives d0007/sub, since 57 divides by 3. The padding to four digits has to match the
    // names created above, or the files can't be opened.
    auto folderOf = [&](int i) {
        return base + "/d" + QByteArray::number(i % folders).rightJustified(4, '0') + (i % 3 == 0 ? "/sub" : "");
    };
    int written = 0;
    // `i` numbers the originals while `written` also counts what is planted beside them. The check
    // comes once per original, and i = 0 alone adds 9, so the count can end up to 8 above `files`.
    for (int i = 0; written < files; ++i) {
        // Number 7 gets 17408 + 6839 = 24247 bytes, and number 50 gets 1024 + 6550 % 3072 = 1430.
        // The remainders keep the large class below 128 KiB and the small one below 4 KiB.
        const qint64 size = i % 50 == 7 ? 17 * 1024 + (i * 977) % (111 * 1024) : 1024 + (i * 131) % 3072;
        const QByteArray bytes = benchContents(quint64(i), size);
        const QByteArray path = folderOf(i) + "/f" + QByteArray::number(i) + ".bin";
        benchWrite(path, bytes);
        ++written;
        // The offsets 17 and 29 move the copies to other folders: with 50 folders, f50.bin lies in
        // d0000 and its copies in d0017 and d0029. The three form one group.
        if (i % 50 == 0) {
            benchWrite(folderOf(i + 17) + "/copy-a-" + QByteArray::number(i) + ".bin", bytes);
            benchWrite(folderOf(i + 29) + "/copy-b-" + QByteArray::number(i) + ".bin", bytes);
            written += 2;
        }
        if (i % 100 == 1) {
            QByteArray decoy = bytes;
            // The changed byte moves with each decoy: first for i = 1, middle for 101, last for
            // 201, then over again. A comparison that reads only one end of a file would take some
            // of them for copies.
            const qint64 at = (i / 100) % 3 == 0 ? 0 : (i / 100) % 3 == 1 ? size / 2 : size - 1;
            // XOR with a value other than 0 changes any byte, so the decoy is sure to differ.
            // `decoy` detaches on this write and `bytes` stays as it was.
            decoy[at] = char(decoy.at(at) ^ 0x41);
            benchWrite(folderOf(i + 3) + "/decoy-" + QByteArray::number(i) + ".bin", decoy);
            ++written;
        }
        if (i % 200 == 0) {
            // The links need the file at `path`, so they come after it is written. On a second run
            // into the same folder the names exist and both calls fail; the links from the first
            // run then remain.
            [[maybe_unused]] const int linked =
                ::link(path.constData(), (folderOf(i + 11) + "/hard-" + QByteArray::number(i) + ".bin").constData());
            [[maybe_unused]] const int symlinked =
                ::symlink(path.constData(), (folderOf(i + 13) + "/sym-" + QByteArray::number(i) + ".bin").constData());
            benchWrite(base + "/.hidden/h" + QByteArray::number(i) + ".bin", bytes);
            benchWrite(folderOf(i) + "/.dot-" + QByteArray::number(i) + ".bin", bytes);
            const QByteArray tiny = benchContents(quint64(i) + 7777777, 500);
            benchWrite(folderOf(i) + "/tiny-" + QByteArray::number(i) + ".bin", tiny);
            benchWrite(folderOf(i + 1) + "/tiny-copy-" + QByteArray::number(i) + ".bin", tiny);
            written += 5;
        }
        if (i % 400 == 0) {
            const QByteArray big = folderOf(i) + "/big-" + QByteArray::number(i) + (i % 800 == 0 ? ".mkv" : ".iso");
            const int fd = ::open(big.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                // ftruncate() sets the length without writing data, so the file takes next to no
                // disk space. i = 0 gives 10485758 bytes, two below 10 MiB, and i = 400 adds
                // 1638400. Sizes repeat after 1600 numbers, and as the contents read as zeros, two
                // such files are equal.
                [[maybe_unused]] const int grown = ::ftruncate(fd, off_t(10 * 1024 * 1024 - 2 + (i % 1600) * 4096));
                ::close(fd);
            }
            ++written;
        }
    }
}

// Works in two passes over the same size formula: the first adds up what the files would take, the
// second writes them scaled so that the sum comes near the wanted total.
void generateMediaTree(const QString& root, int files, qint64 megabytes)
{
    const QByteArray base = QFile::encodeName(root);
    const int folders = qMax(1, files / 200);
    for (int f = 0; f < folders; ++f)
        QDir().mkpath(root + QStringLiteral("/album%1").arg(f, 3, 10, QLatin1Char('0')));
    const auto folderOf = [&](int i) {
        return base + "/album" + QByteArray::number(i % folders).rightJustified(3, '0');
    };
    // One size per original, by class (80 % small, 18 % medium, 2 % large), scaled to the total.
    const auto rawSize = [](int i) -> qint64 {
        // The size must depend on i alone, since both passes ask for it and have to get the same
        // answer. For i = 1 the remainder is 43441, so the raw size is 47537 bytes.
        const quint64 mix = quint64(i) * 2654435761u;
        const int share = i % 100;
        // The last two digits of i pick the class: 0 to 79 give 4 to 64 KiB, 80 to 97 give 128 KiB
        // to 1 MiB, 98 and 99 give 2 to 12 MiB, each without its upper end.
        if (share < 80)
            return 4096 + qint64(mix % (60 * 1024));
        if (share < 98)
            return 128 * 1024 + qint64(mix % (896 * 1024));
        return 2 * 1024 * 1024 + qint64(mix % (10 * 1024 * 1024));
    };
    // Of `files`, one in eleven is a copy: ten originals, then a copy of the tenth.
    const int originals = files - files / 11;
    // An original whose number ends in 9 is written twice and so weighs double. The decoys aren't
    // weighed, which is one reason why the total is only approximate.
    double rawTotal = 0;
    for (int i = 0; i < originals; ++i)
        rawTotal += double(rawSize(i)) * (i % 10 == 9 ? 2.0 : 1.0);
    // Shifting by 20 turns MiB into bytes. If the raw sizes add up to twice the wanted total, the
    // scale is 0.5.
    const double scale = double(megabytes << 20) / rawTotal;
    int written = 0;
    // Decoys come on top of the originals and copies: 1100 files mean 1000 originals, 100 copies
    // and up to 20 decoys. The check on `written`, repeated before each extra file, stops at
    // exactly 1100.
    for (int i = 0; i < originals && written < files; ++i) {
        // No file falls below 1 KiB, so a small total spread over many files comes out larger than
        // asked. The floor also guarantees the last byte that the decoy changes.
        const qint64 size = qMax<qint64>(1024, qint64(double(rawSize(i)) * scale));
        const QByteArray bytes = benchContents(quint64(i) + 424242, size);
        benchWrite(folderOf(i) + "/IMG_" + QByteArray::number(i) + ".jpg", bytes);
        ++written;
        if (i % 10 == 9 && written < files) {
            // With 500 albums, IMG_9.jpg lies in album009 and its copy in album016. With a single
            // album both land in the same one, and the different name keeps the copy from
            // overwriting the original.
            benchWrite(folderOf(i + 7) + "/IMG_" + QByteArray::number(i) + " copy.jpg", bytes);
            ++written;
        }
        if (i % 50 == 3 && written < files) {
            QByteArray decoy = bytes;
            decoy[size - 1] = char(decoy.at(size - 1) ^ 0x5A);
            benchWrite(folderOf(i + 3) + "/edited-" + QByteArray::number(i) + ".jpg", decoy);
            ++written;
        }
    }
}

// Only the groups go to stdout and the timing goes to stderr, so a script can compare the list
// with another tool's. The clock is read before anything is printed.
int printDuplicates(const QString& root, bool prefilter)
{
    DiskDuplicateFinderService::Options options;
    options.prefilter = prefilter;
    QElapsedTimer timer;
    timer.start();
    const QList<DuplicateGroup> groups = DiskDuplicateFinderService::scanFolder(root, options, {}).groups;
    const qint64 elapsed = timer.elapsed();
    QTextStream out(stdout);
    for (const DuplicateGroup& group : groups) {
        QStringList paths;
        for (const DiskFileItem& file : group.files)
            paths << file.path;
        out << paths.join(QLatin1Char('\t')) << '\n';
    }
    out.flush();
    std::fprintf(stderr, "tolvane duplicates%s: %lld ms, %lld groups\n", prefilter ? "" : " (no prefilter)",
                 static_cast<long long>(elapsed), static_cast<long long>(groups.size()));
    return 0;
}

int printLarge(const QString& root)
{
    QElapsedTimer timer;
    timer.start();
    QList<FileSpaceItem> items;
    // The scanner delivers its finds in batches, and merge() works each one into `items`. The
    // return value becomes the exit code, but whatever was found is printed first.
    const int error = LargeFileScanner::scan(
        root, {}, [&items](const QList<FileSpaceItem>& batch, int) { LargeFileScanner::merge(items, batch); });
    const qint64 elapsed = timer.elapsed();
    QTextStream out(stdout);
    for (const FileSpaceItem& item : items)
        out << item.url << '\n';
    out.flush();
    std::fprintf(stderr, "tolvane large files: %lld ms, %lld files\n", static_cast<long long>(elapsed),
                 static_cast<long long>(items.size()));
    return error;
}

// The longest gap between turns of the event loop while the model's scan runs.
template <typename Model, typename Start, typename Busy>
int measureStall(const char* what, Start start, Busy busy)
{
    // `start` sets the scan going and `busy` tells whether it still runs, so the same measure
    // serves both screen models.
    Model model;
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    int turns = 0;
    QTimer tick;
    // The timer ticks as often as the loop allows. While the thread is blocked, missed ticks
    // aren't made up for, so a blockage shows as one long gap between two ticks.
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // The first tick only starts the clock, as there is no earlier turn to measure from. Ticks
        // at 1, 2 and 40 ms give a longest gap of 38 ms.
        if (sinceTurn.isValid())
            longest = qMax(longest, sinceTurn.elapsed());
        sinceTurn.restart();
        ++turns;
        // Asked from the first tick on, so a model has to report that it is busy by then, or the
        // loop ends before the scan is measured.
        if (!busy(model))
            QCoreApplication::quit();
    });
    QElapsedTimer total;
    total.start();
    // Called before the loop runs, so the time it takes itself counts in the total but not in the
    // longest stall.
    start(model);
    tick.start();
    QCoreApplication::exec();
    std::fprintf(stderr, "%s on the event loop: %lld ms, longest stall %lld ms over %d turns\n", what,
                 static_cast<long long>(total.elapsed()), static_cast<long long>(longest), turns);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // The tree comes first because every later row reads it.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--generate={}/tree", "--files=5000"}},
            {{"self", "--duplicates={}/tree"}, true},
            {{"self", "--large={}/tree"}, true},
            {{"self", "--stall-duplicates={}/tree"}},
            {{"self", "--stall-large={}/tree"}},
        });
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption generate(QStringLiteral("generate"), {}, QStringLiteral("dir"));
    const QCommandLineOption generateMedia(QStringLiteral("generate-media"), {}, QStringLiteral("dir"));
    // One default of --files serves both generators, while --megabytes matters to the media tree
    // only.
    const QCommandLineOption megabytes(QStringLiteral("megabytes"), {}, QStringLiteral("m"), QStringLiteral("3500"));
    const QCommandLineOption files(QStringLiteral("files"), {}, QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption duplicates(QStringLiteral("duplicates"), {}, QStringLiteral("dir"));
    const QCommandLineOption noPrefilter(QStringLiteral("no-prefilter"));
    const QCommandLineOption large(QStringLiteral("large"), {}, QStringLiteral("dir"));
    const QCommandLineOption stallDuplicates(QStringLiteral("stall-duplicates"), {}, QStringLiteral("dir"));
    const QCommandLineOption stallLarge(QStringLiteral("stall-large"), {}, QStringLiteral("dir"));
    parser.addOptions(
        {generate, generateMedia, megabytes, files, duplicates, noPrefilter, large, stallDuplicates, stallLarge});
    // process() ends the program itself with a message if an option is unknown or lacks its value,
    // so the code below sees only valid ones.
    parser.process(app);
    // The actions are tried in this order and the first one set is the only one to run.
    if (parser.isSet(generate)) {
        generateTree(parser.value(generate), parser.value(files).toInt());
        return 0;
    }
    if (parser.isSet(generateMedia)) {
        generateMediaTree(parser.value(generateMedia), parser.value(files).toInt(),
                          parser.value(megabytes).toLongLong());
        return 0;
    }
    if (parser.isSet(duplicates))
        return printDuplicates(parser.value(duplicates), !parser.isSet(noPrefilter));
    if (parser.isSet(large))
        return printLarge(parser.value(large));
    if (parser.isSet(stallDuplicates)) {
        const QString root = parser.value(stallDuplicates);
        // Only the model type has to be named; the compiler deduces the types of the two lambdas.
        return measureStall<DiskDuplicateFinderScreenModel>(
            "duplicate scan", [root](DiskDuplicateFinderScreenModel& model) { model.selectFolder(root); },
            [](const DiskDuplicateFinderScreenModel& model) { return model.state().isScanning; });
    }
    if (parser.isSet(stallLarge)) {
        const QString root = parser.value(stallLarge);
        return measureStall<LargeFileDiscoveryScreenModel>(
            "large-file scan", [root](LargeFileDiscoveryScreenModel& model) { model.chooseFolder(root); },
            [](const LargeFileDiscoveryScreenModel& model) { return model.state().isScanning; });
    }
    // showHelp() prints the options and exits with code 1, so it doesn't return.
    parser.showHelp(1);
}
