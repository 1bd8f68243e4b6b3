// The text-encoding screen's model over a wide generated set of files (bench/encoding-corpus.py:
// real sentences of many languages saved in every encoding their script is written in), limits
// fitted on the "fit" half, figures reported on the "held" half.
//
//   tolvane_text_encoding_held_back_bench <folder with manifest.tsv> [--half=fit|held|both] [--verbose]
//
// Each file is picked as a user picks it; then, when no notice holds it back, converted from the
// source the screen chose to UTF-8 and compared with the text that was saved. A file is
//   right     converted to exactly its text;
//   named     held back, the notice naming the encoding the detector saw;
//   refused   held back as no text or as damaged, or its conversion refused with an error;
//   wrong     converted without a word into other text.
// Files in an encoding the screen reads should all be right; the others right or named. The
// table has one row a group of languages and its encodings, and the offered and other totals.
// --verbose prints each file that is not right, with what happened.

#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Features/Conversion/TextEncoding/TextEncodingConverterModel.h"
#include "Features/Conversion/TextEncoding/TextEncodingService.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

QString option(const QStringList& arguments, const QString& name, const QString& fallback = {})
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString& argument : arguments)
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    return fallback;
}

struct Tally {
    int files = 0, right = 0, named = 0, refused = 0, wrong = 0;
    void print(const char* what) const
    {
        std::printf("%-34s %6d %6d %6d %8d %6d\n", what, files, right, named, refused, wrong);
    }
};

enum class Outcome { Right, Named, Refused, Wrong };

struct Reading {
    Outcome outcome;
    QString detail;
};

Reading readAsTheScreenDoes(TextEncodingConverterModel& model, const QString& path, const QString& truth,
                            const QString& outFolder)
{
    QEventLoop loop;
    QObject::connect(&model, &TextEncodingConverterModel::fileRead, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    model.selectFile(path);
    loop.exec();
    const TextEncodingConverterModel::State& state = model.state();
    const QString source = SupportedEncodings::rawValue(state.sourceEncoding);
    if (state.foreignEncoding)
        return {Outcome::Named, QStringLiteral("named %1").arg(*state.foreignEncoding)};
    if (state.isNotText || state.notice)
        return {Outcome::Refused, QStringLiteral("notice: %1").arg(state.notice.value_or(QString()))};
    try {
        const QString output = TextEncodingService(FileExportService(outFolder))
                                   .convert(path, state.sourceEncoding, SupportedEncoding::Utf8);
        QFile file(output);
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        QFile::remove(output);
        if (text == truth)
            return {Outcome::Right, source};
        return {Outcome::Wrong, QStringLiteral("as %1: %2").arg(source, text.left(60).trimmed())};
    } catch (const ProcessingError&) {
        return {Outcome::Refused, QStringLiteral("conversion from %1 refused").arg(source)};
    }
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || arguments[1].startsWith(QStringLiteral("--"))) {
        std::fprintf(stderr, "usage: %s <folder with manifest.tsv> [--half=fit|held|both] [--verbose]\n", argv[0]);
        return 2;
    }
    const QDir folder(arguments[1]);
    const QString half = option(arguments, QStringLiteral("half"), QStringLiteral("held"));
    const bool verbose = arguments.contains(QStringLiteral("--verbose"));
    QFile manifest(folder.filePath(QStringLiteral("manifest.tsv")));
    if (!manifest.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no manifest.tsv in %s\n", qPrintable(folder.path()));
        return 1;
    }
    QTemporaryDir out;
    TextEncodingConverterModel::Environment environment;
    environment.exporter = [&out] { return FileExportService(out.path()); };
    TextEncodingConverterModel model(nullptr, environment);

    std::map<QString, Tally> rows;
    Tally offered, others;
    while (!manifest.atEnd()) {
        const QList<QByteArray> fields = manifest.readLine().trimmed().split('\t');
        if (fields.size() < 6)
            continue;
        if (half != QStringLiteral("both") && QString::fromLatin1(fields[1]) != half)
            continue;
        const QString language = QString::fromLatin1(fields[2]);
        const QString codec = QString::fromLatin1(fields[3]);
        const bool isOffered = fields[4] == "1";
        const QString truth = QString::fromUtf8(QByteArray::fromHex(fields[5]));
        const Reading reading =
            readAsTheScreenDoes(model, folder.filePath(QString::fromLatin1(fields[0])), truth, out.path());
        for (Tally* tally : {&rows[language + QLatin1Char(' ') + codec], isOffered ? &offered : &others}) {
            ++tally->files;
            tally->right += reading.outcome == Outcome::Right ? 1 : 0;
            tally->named += reading.outcome == Outcome::Named ? 1 : 0;
            tally->refused += reading.outcome == Outcome::Refused ? 1 : 0;
            tally->wrong += reading.outcome == Outcome::Wrong ? 1 : 0;
        }
        const bool fine = reading.outcome == Outcome::Right || (!isOffered && reading.outcome == Outcome::Named);
        if (verbose && !fine)
            std::printf("%s %s %s %s: %s | %s\n", fields[0].constData(), qPrintable(language), qPrintable(codec),
                        isOffered ? "offered" : "other", qPrintable(reading.detail),
                        qPrintable(truth.left(60).trimmed()));
    }
    std::printf("%-34s %6s %6s %6s %8s %6s\n", qPrintable(QStringLiteral("half: ") + half), "files", "right", "named",
                "refused", "wrong");
    for (const auto& [name, tally] : rows)
        tally.print(qPrintable(name));
    offered.print("ALL offered encodings");
    others.print("ALL other encodings");
    return 0;
}
