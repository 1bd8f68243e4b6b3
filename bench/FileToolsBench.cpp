// The file tools on one input, for bench/file-tools-vs-coreutils.sh: one mode per run, the
// elapsed seconds first on the output line.
//   --generate=FILE --megabytes=N      pseudo-random bytes (not compressible)
//   --generate-tree=DIR --small=N      N small files (1–8 KiB) in 100 folders
//   --generate-mixed=DIR --megabytes=N about N MiB as a user's folder holds it: a few large
//                                      incompressible files (videos, photos), large text files,
//                                      and thousands of small and medium ones of both kinds
//   --evict=FILE...                    drops the files' cached pages (a cold read follows)
//   --hash=FILE                        the four digests in one pass
//   --split=FILE --part=BYTES --out=DIR
//   --merge=DIR --out=DIR              joins every file of DIR
//   --zip=PATH --out=DIR               packs PATH (a file or a folder)
//   --unzip=FILE --out=DIR
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ArchiveService.h"
#include "Features/Conversion/FileHashService.h"
#include "Features/Conversion/FileSplitterService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes megabytes times 1 MiB. The seed is fixed, so the same size gives the same bytes on every
// run and timings stay comparable. A count of zero leaves an empty file.
void generateRandomFile(const QString& path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the input");
    // May stay uninitialized: the block is 1048576 bytes, a multiple of 8, so the 131072 words
    // written below cover it completely.
    QByteArray block(1 << 20, Qt::Uninitialized);
    // Must not be zero, because the shifts and XORs below would then yield zero forever. It lives
    // outside the block loop so that each block continues the sequence instead of repeating the
    // first one.
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qint64 m = 0; m < megabytes; ++m) {
        auto* words = reinterpret_cast<quint64*>(block.data());
        for (qsizetype i = 0; i < block.size() / 8; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[i] = state;
        }
        file.write(block);
    }
}

// Spreads the files over the folders by i % 100 and fills each with one repeated letter, so this
// tree compresses very well. File 127 becomes d027/f127.txt and holds only 'x', as 127 % 26 is 23.
void generateTree(const QString& root, int count)
{
    quint64 state = 12345;
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(root).arg(i % 100, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        // The product wraps modulo 2^64, which is well defined for unsigned values. The low bits
        // of such a generator repeat after short periods, so sizes are taken from the high ones.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        QFile file(QStringLiteral("%1/f%2.txt").arg(folder).arg(i));
        file.open(QIODevice::WriteOnly);
        // The remainder is 0 to 7167, so sizes run from 1024 to 8191 bytes.
        file.write(QByteArray(qsizetype(1024 + (state >> 33) % 7168), char('a' + i % 26)));
    }
}

// Text that compresses about as well as logs and documents do: words, numbers and line breaks.
QByteArray mixedText(quint64& state, qint64 size)
{
    // Has to keep 16 entries: the index below is the top four bits of the state, 0 to 15.
    static const char* const words[] = {"the",     "file", "report", "value", "error", "2024-05-17", "user", "tolvane",
                                        "archive", "line", "data",   "of",    "and",   "status=ok",  "id",   "\n"};
    QByteArray text;
    // The last round can overshoot size by at most 17 bytes: from size - 1, a ten-letter word, a
    // space and a seven-digit number. The 32 spare bytes thus avoid a reallocation.
    text.reserve(size + 32);
    while (text.size() < size) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        text += words[(state >> 60) & 15];
        text += ' ';
        // Three bits are tested, so about one word in eight is followed by a number of up to 20
        // bits. No space follows it, so the next word joins on directly.
        if (((state >> 40) & 7) == 0)
            text += QByteArray::number(qulonglong(state >> 44));
    }
    // Cuts the overshoot to the exact size, possibly in the middle of a word.
    text.truncate(size);
    return text;
}

// Takes the low byte of each generator step. The caller's state is advanced in place, so
// successive files differ; it must not be zero on entry.
QByteArray mixedNoise(quint64& state, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = char(state);
    }
    return bytes;
}

// One state runs through all the files, so the order of the writes decides their contents.
// Reordering them or adding one changes everything written after it.
void generateMixedTree(const QString& root, qint64 megabytes)
{
    // Mebibytes to bytes. For 100 MiB that is 104857600: three videos of 12233386 bytes, two logs
    // of 10485760 and 47185920 for the rest.
    const qint64 total = megabytes << 20;
    quint64 state = 0xC0FFEEull;
    // Creates the parent folder first, as QFile does not. A short write throws too, so a full disk
    // ends the run instead of leaving a smaller input to be measured.
    const auto write = [](const QString& path, const QByteArray& data) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            throw std::runtime_error("cannot write the input");
    };
    // 35 % in three videos, 20 % in two large logs, the rest in small and medium files.
    for (int i = 0; i < 3; ++i)
        write(QStringLiteral("%1/videos/clip-%2.mp4").arg(root).arg(i), mixedNoise(state, total * 35 / 300));
    for (int i = 0; i < 2; ++i)
        write(QStringLiteral("%1/logs/server-%2.log").arg(root).arg(i), mixedText(state, total * 20 / 200));
    qint64 rest = total * 45 / 100;
    for (int i = 0; rest > 0; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Every tenth file is medium, 131072 to 524287 bytes. Multiples of ten are even, so the
        // medium files are all noise. The minimum trims the last file to what is left, so rest
        // ends at exactly zero.
        const qint64 size = std::min<qint64>(rest, i % 10 == 0 ? 128 * 1024 + qint64(state >> 45) % (384 * 1024)
                                                               : 1024 + qint64(state >> 50) % (60 * 1024));
        rest -= size;
        // The folder number has the same parity as i, so a folder holds either photos or notes:
        // file 437 is d037/note-437.txt.
        const QString folder = QStringLiteral("%1/docs/d%2").arg(root).arg(i % 200, 3, 10, QLatin1Char('0'));
        if (i % 2 == 0)
            write(QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(i), mixedNoise(state, size));
        else
            write(QStringLiteral("%1/note-%2.txt").arg(folder).arg(i), mixedText(state, size));
    }
}

// Syncs before dropping, because the kernel does not discard dirty pages on this advice. A file
// that cannot be opened is skipped silently.
void evict(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // The order matters: hash, split and zip read the generated big.bin, and merge reads the
    // folder that split made. 64 MiB holds four pieces of 16777216 bytes.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"mkdir", "-p", "{}/parts", "{}/joined", "{}/zip", "{}/unzip"}},
            {{"self", "--generate={}/big.bin", "--megabytes=64"}},
            {{"self", "--hash={}/big.bin"}},
            {{"self", "--split={}/big.bin", "--part=16777216", "--out={}/parts"}},
            // The parts land in a folder of their own inside --out.
            {{"sh", "-c", "parts=$(echo {}/parts/split-*); exec '{self}' --merge=\"$parts\" --out={}/joined"}},
            {{"self", "--zip={}/big.bin", "--out={}/zip"}},
        });
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    for (const char* name : {"generate", "megabytes", "generate-tree", "generate-mixed", "small", "hash", "split",
                             "part", "merge", "zip", "unzip", "out"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("value")));
    // Takes no value, so the files arrive as positional arguments and one run can evict several.
    parser.addOption(QCommandLineOption(QStringLiteral("evict")));
    // Ends the process itself on an unknown option or a missing value.
    parser.process(app);
    QTextStream out(stdout);
    QElapsedTimer timer;
    // Starts after parsing, so process start and option handling are not counted.
    timer.start();
    const auto seconds = [&] { return QString::number(double(timer.nsecsElapsed()) / 1e9, 'f', 3); };
    try {
        if (parser.isSet("evict")) {
            for (const QString& path : parser.positionalArguments())
                evict(path);
        } else if (parser.isSet("generate")) {
            // A missing or unreadable number converts to 0.
            generateRandomFile(parser.value("generate"), parser.value("megabytes").toLongLong());
        } else if (parser.isSet("generate-mixed")) {
            generateMixedTree(parser.value("generate-mixed"), parser.value("megabytes").toLongLong());
        } else if (parser.isSet("generate-tree")) {
            generateTree(parser.value("generate-tree"), parser.value("small").toInt());
        } else if (parser.isSet("hash")) {
            const FileHashResult r = FileHashService::computeHashes(parser.value("hash"));
            out << seconds() << ' ' << r.md5 << ' ' << r.sha1 << ' ' << r.sha256 << ' ' << r.sha512 << '\n';
        } else if (parser.isSet("split")) {
            const QStringList parts = FileSplitterService(FileExportService(parser.value("out")))
                                          .splitFile(parser.value("split"), parser.value("part").toLongLong());
            // Prints the folder of the parts, which is what --merge takes.
            out << seconds() << ' ' << QFileInfo(parts.first()).path() << ' ' << parts.size() << '\n';
        } else if (parser.isSet("merge")) {
            QStringList parts;
            const QDir folder(parser.value("merge"));
            // QDir sorts by name by default, so the parts are passed on in name order.
            for (const QString& name : folder.entryList(QDir::Files))
                parts << folder.filePath(name);
            const QString merged = FileSplitterService(FileExportService(parser.value("out"))).mergeParts(parts);
            out << seconds() << ' ' << merged << '\n';
        } else if (parser.isSet("zip")) {
            const QString archive = ArchiveService(FileExportService(parser.value("out")))
                                        .zip({parser.value("zip")}, QStringLiteral("bench"));
            out << seconds() << ' ' << archive << '\n';
        } else if (parser.isSet("unzip")) {
            const QString folder =
                ArchiveService(FileExportService(parser.value("out"))).extract(parser.value("unzip"));
            out << seconds() << ' ' << folder << '\n';
        } else {
            // Prints the help and exits with status 2; it does not return.
            parser.showHelp(2);
        }
    } catch (const std::exception& error) {
        // Goes to stderr, so a script reading the seconds from stdout does not take the message
        // for a result.
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
