// Command-line driver for text-tools-vs-gnu.sh: generates the inputs, converts a file and
// compares two files the way the screens do, printing what the script compares.
//   --generate-gb18030=<path> --megabytes=N    Chinese and ASCII text in GB 18030
//   --generate-lines=<a> --other=<b> --lines=N --changed=P   two texts, P % of lines changed
//   --convert=<path> --out=<folder>            GB 18030 to UTF-8; prints the output path
//   --generate-long-line=<a> --other=<b> --megabytes=N   one line of N MB each, differing near its end
//   --diff=<a> --other=<b>                     prints "added N deleted N unchanged N"
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Features/Conversion/TextDiff/TextDiffService.h"
#include "Features/Conversion/TextEncoding/StrictTextCodec.h"
#include "Features/Conversion/TextEncoding/TextEncodingService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>

namespace {

// The first argument starting with the name and '=' wins, and what follows the '=' is returned:
// for "--lines=20000" and the name "--lines", 8 characters are skipped, leaving "20000". An absent
// option and one with an empty value both give an empty string, which main() takes as "this mode
// was not asked for".
QString option(const QStringList& args, const QString& name)
{
    for (const QString& arg : args)
        if (arg.startsWith(name + u'='))
            return arg.mid(name.size() + 1);
    return {};
}

QString readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // With no arguments a default case runs instead, before the application object exists. Its
    // steps are in dependency order: the output folder and the generated inputs come before the
    // conversion and the diff that read them.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"mkdir", "-p", "{}/out"}},
            {{"self", "--generate-gb18030={}/in.txt", "--megabytes=4"}},
            {{"self", "--convert={}/in.txt", "--out={}/out"}},
            {{"self", "--generate-lines={}/a.txt", "--other={}/b.txt", "--lines=20000", "--changed=5"}},
            {{"self", "--diff={}/a.txt", "--other={}/b.txt"}},
        });
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);

    // Each mode is chosen by its own option having a non-empty value. They are tried from top to
    // bottom and each returns, so only the first one found runs.
    if (const QString path = option(args, QStringLiteral("--generate-gb18030")); !path.isEmpty()) {
        const qint64 megabytes = option(args, QStringLiteral("--megabytes")).toLongLong();
        const QString line =
            QStringLiteral("第%1行：这是一个用于测试编码转换速度的中文句子，含有 ASCII text 和数字 12345。\n");
        StrictTextEncoder encoder(SupportedEncoding::Gb18030);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (qint64 k = 0; file.size() < megabytes * 1024 * 1024; ++k) {
            QString block;
            for (int j = 0; j < 1000; ++j)
                block += line.arg(k * 1000 + j);
            QByteArray bytes;
            encoder.encode(block, false, bytes);
            file.write(bytes);
        }
        return 0;
    }
    if (const QString a = option(args, QStringLiteral("--generate-lines")); !a.isEmpty()) {
        const int lines = option(args, QStringLiteral("--lines")).toInt();
        const int changed = option(args, QStringLiteral("--changed")).toInt();
        // Seeded from the arguments alone, so the same line count and percentage give the same
        // pair of files on each run.
        QRandomGenerator random(lines + changed);
        QFile left(a), right(option(args, QStringLiteral("--other")));
        if (!left.open(QIODevice::WriteOnly) || !right.open(QIODevice::WriteOnly))
            return 1;
        // Lines from a shared vocabulary, so changed lines also match elsewhere.
        for (int k = 0; k < lines; ++k) {
            // For 20000 lines the number is drawn from 0 to 5000, so a given line occurs about
            // four times on average.
            const QByteArray line = "line " + QByteArray::number(random.bounded(lines / 4 + 1)) + "\n";
            left.write(line);
            // One roll from 0 to 99 decides the line's fate. With changed = 5, the integer half is
            // 2: rolls 0 and 1 delete the line, 2 to 4 replace it, and the other 95 copy it. An
            // odd percentage thus favours replacement.
            const int roll = int(random.bounded(100));
            if (roll < changed / 2)
                continue; // deleted
            if (roll < changed)
                right.write("other " + QByteArray::number(random.bounded(lines / 4 + 1)) + "\n");
            else
                right.write(line);
        }
        return 0;
    }
    if (const QString a = option(args, QStringLiteral("--generate-long-line")); !a.isEmpty()) {
        const qint64 bytes = option(args, QStringLiteral("--megabytes")).toLongLong() * 1024 * 1024;
        QFile left(a), right(option(args, QStringLiteral("--other")));
        if (!left.open(QIODevice::WriteOnly) || !right.open(QIODevice::WriteOnly))
            return 1;
        QByteArray line(bytes, 'x');
        // A space at every 80th position splits the single long line into words.
        for (qint64 k = 0; k < bytes; k += 80)
            line[k] = ' ';
        left.write(line + "\n");
        // Changed only after the left file is written, so the two lines have equal length and
        // differ in this one byte.
        line[bytes - 10] = 'y';
        right.write(line + "\n");
        return 0;
    }
    if (const QString path = option(args, QStringLiteral("--convert")); !path.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        const QString output = TextEncodingService(FileExportService(option(args, QStringLiteral("--out"))))
                                   .convert(path, SupportedEncoding::Gb18030, SupportedEncoding::Utf8);
        const double seconds = timer.nsecsElapsed() / 1e9;
        out << output << "\n";
        // The rate is based on the size of the GB 18030 input, not of the UTF-8 output. Timings go
        // to stderr, which keeps stdout to the result alone.
        std::fprintf(stderr, "tolvane convert: %.2f s, %.1f MB/s\n", seconds, QFile(path).size() / 1048576.0 / seconds);
        return 0;
    }
    if (const QString a = option(args, QStringLiteral("--diff")); !a.isEmpty()) {
        const QString left = readUtf8(a);
        const QString right = readUtf8(option(args, QStringLiteral("--other")));
        // Started after both files are read and decoded, so that work is not counted in the diff
        // time.
        QElapsedTimer timer;
        timer.start();
        try {
            const DiffSummary summary = TextDiffService().computeDiff(left, right);
            out << "added " << summary.addedCount << " deleted " << summary.deletedCount << " unchanged "
                << summary.unchangedCount << "\n";
        } catch (const TextDiffLimitExceeded& e) {
            // Going over the limit is printed as a result like any other: the timing line still
            // follows and the exit code stays 0.
            out << "refused " << e.messageKey() << "\n";
        }
        std::fprintf(stderr, "tolvane diff: %.3f s\n", timer.nsecsElapsed() / 1e9);
        return 0;
    }
    std::fprintf(stderr, "see the comment at the top of TextToolsBench.cpp\n");
    return 2;
}
