/*
 * Checks the naming rules of BatchRenameService on paths alone, then its copying on real files.
 * previewNames() turns a list of paths and a configuration into names, and a table of cases covers
 * each mode with its edge cases. The second test runs rename() and expects the same names on disk,
 * with the sources untouched. It then feeds in batches with one bad member and expects the whole
 * batch to be refused, with a specific reason and no new folder in the output directory.
 */
#include "Features/Conversion/BatchRenameService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets only the mode and a fixed date. The other fields keep their defaults, and the cases below
// depend on these: prefix 文件, date included, start at 1, four digits.
BatchRenameConfiguration renameConfig(BatchRenameMode mode)
{
    BatchRenameConfiguration config;
    config.mode = mode;
    // Midday, so the day is the same in every time zone the tests may run in.
    config.date = QDateTime(QDate(2026, 3, 5), QTime(12, 0));
    return config;
}

// Repeats one path count times; the different numbers in the expected names come from the service.
QStringList numbered(const QString& name, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("/in/%1").arg(name);
    return paths;
}

// Returns the case of the ProcessingError that run throws; an exception of another type passes
// through.
ProcessingError::Case renameErrorCase(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ProcessingError& e) {
        return e.errorCase();
    }
    // If nothing was thrown, the failure is recorded here and the value below merely satisfies the
    // return type. The callers expect NoInput, so their comparison fails as well.
    ADD_FAILURE() << "no ProcessingError";
    return ProcessingError::Case::UnableToWrite;
}

} // namespace

TEST(BatchRenameService, NamesFollowEachRule)
{
    using M = BatchRenameMode;
    // An empty set function means the defaults are used unchanged.
    struct Case {
        M mode;
        std::function<void(BatchRenameConfiguration&)> set;
        QStringList inputs;
        QStringList names;
    };
    const QList<Case> cases = {
        {M::Sequence,
         {},
         {"/a/x.jpg", "/b/y.png", "/c/IMG_7.HEIC"},
         {"文件-2026-03-05-0001.jpg", "文件-2026-03-05-0002.png", "文件-2026-03-05-0003.HEIC"}},
        {M::Sequence,
         [](auto& c) {
             // Starting at 7 with two digits, the five inputs run from 07 to 11, across the step
             // from one digit to two.
             c.includeDate = false;
             c.startAt = 7;
             c.digits = 2;
         },
         numbered("f.txt", 5),
         {"文件-07.txt", "文件-08.txt", "文件-09.txt", "文件-10.txt", "文件-11.txt"}},
        {M::Sequence,
         [](auto& c) {
             // A width of 0 still prints the number, and the spaces around "A" are trimmed.
             c.includeDate = false;
             c.digits = 0;
             c.prefix = "  A ";
         },
         {"/Makefile"},
         {"A-1"}},
        {M::Sequence,
         [](auto& c) {
             // A width of 12 is limited to eight digits, and a prefix made only of spaces falls
             // back to 文件.
             c.includeDate = false;
             c.digits = 12;
             c.prefix = "   ";
         },
         {"/m"},
         {"文件-00000001"}},
        {M::Sequence,
         [](auto& c) {
             // The width is a minimum: nine digits are written in full although the default is
             // four.
             c.includeDate = false;
             c.startAt = 123456789;
         },
         {"/m.x"},
         {"文件-123456789.x"}},
        {M::PrefixSuffix,
         [](auto& c) {
             // The suffix goes before the last dot, so "report.final" counts as the stem and only
             // "pdf" as the extension.
             c.prefixText = "2026_";
             c.suffixText = "_已审核";
         },
         {"/report.final.pdf"},
         {"2026_report.final_已审核.pdf"}},
        {M::PrefixSuffix,
         [](auto& c) {
             // The date also goes before the last dot, which leaves "archive.tar" together and .gz
             // at the end.
             c.prefixText = "P";
             c.includeDateInOriginal = true;
         },
         {"/archive.tar.gz"},
         {"Parchive.tar-2026-03-05.gz"}},
        {M::PrefixSuffix,
         [](auto& c) {
             // A start of 0 is refused in Sequence mode but has no effect here, where no number is
             // used. The leading dot of .profile does not begin an extension.
             c.prefixText = "x_";
             c.startAt = 0;
         },
         {"/.profile"},
         {"x_.profile"}},
        {M::FindReplace, [](auto& c) { c.findText = "IMG_"; }, {"/IMG_0001.jpg", "/IMG.jpg"}, {"0001.jpg", "IMG.jpg"}},
        {M::FindReplace,
         [](auto& c) {
             // Both matches in the stem are replaced, b-an-an-a to b-o-o-a, while the extension
             // "an" is left alone.
             c.findText = "an";
             c.replaceText = "o";
         },
         {"/banana.an"},
         {"booa.an"}},
        {M::FindReplace,
         [](auto& c) {
             // The search is case-sensitive, so "A" matches nothing in "banana".
             c.findText = "A";
             c.replaceText = "o";
         },
         {"/banana"},
         {"banana"}},
        {M::FindReplace, [](auto& c) { c.findText = "IMG"; }, {"/IMG.jpg"}, {".jpg"}},
        // A decomposed é in the name matches a composed one typed by the user.
        {M::FindReplace,
         [](auto& c) {
             // The search text is the single character U+00E9, while the name holds an e followed
             // by the combining accent U+0301. The match has to take both, or a stray accent would
             // stay behind.
             c.findText = QString::fromUtf8("\xC3\xA9");
             c.replaceText = "e";
         },
         {QString::fromUtf8("/cafe\xCC\x81.txt")},
         {"cafe.txt"}},
        // A name the text is not found in keeps its own spelling: no silent rewrite to composed form.
        {M::FindReplace,
         [](auto& c) { c.findText = "zzz"; },
         {QString::fromUtf8("/cafe\xCC\x81.txt")},
         {QString::fromUtf8("cafe\xCC\x81.txt")}},
        {M::FindReplace,
         [](auto& c) {
             // The match ends before the e, so the rest of the name keeps its decomposed accent
             // even though the name does change.
             c.findText = "caf";
             c.replaceText = "CAF";
         },
         {QString::fromUtf8("/cafe\xCC\x81.txt")},
         {QString::fromUtf8("CAFe\xCC\x81.txt")}},
    };
    for (const Case& c : cases) {
        BatchRenameConfiguration config = renameConfig(c.mode);
        // Calling an empty std::function throws, so cases without changes skip the call.
        if (c.set)
            c.set(config);
        EXPECT_EQ(BatchRenameService::previewNames(c.inputs, config), c.names) << c.names.join(',').toStdString();
    }

    BatchRenameConfiguration config = renameConfig(M::Sequence);
    EXPECT_EQ(renameErrorCase([&] { BatchRenameService::previewNames({}, config); }), ProcessingError::Case::NoInput);
    // In Sequence mode numbering starts at 1 or higher; zero and negative starts are refused with
    // the same case as an empty input.
    for (qint64 start : {qint64(0), qint64(-3)}) {
        config.startAt = start;
        EXPECT_EQ(renameErrorCase([&] { BatchRenameService::previewNames({"/a"}, config); }),
                  ProcessingError::Case::NoInput);
    }
    // The largest 64-bit number is still valid for one file. A second file would need a number
    // beyond the range, so the whole batch is refused.
    config.startAt = std::numeric_limits<qint64>::max();
    EXPECT_NO_THROW(BatchRenameService::previewNames({"/a"}, config));
    EXPECT_EQ(renameErrorCase([&] {
                  BatchRenameService::previewNames({"/a", "/b"}, config);
              }),
              ProcessingError::Case::NoInput);
}

TEST(BatchRenameService, CopiesUnderThePreviewedNamesAndRefusesBadOnes)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    const BatchRenameService service{FileExportService(out)};
    QStringList inputs;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file contains its own name, which lets the check on copies[1] prove that it came
        // from b.txt.
        file.write(name);
        inputs << file.fileName();
    }
    // The target is relative, so it resolves next to the link itself.
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(dir.filePath("link.txt")).constData()), 0);
    inputs << dir.filePath("link.txt");

    const BatchRenameConfiguration config = renameConfig(BatchRenameMode::Sequence);
    const QStringList copies = service.rename(inputs, config);
    QStringList written;
    for (const QString& copy : copies)
        written << QFileInfo(copy).fileName();
    // The copies come back in the order of the inputs, which the checks by index below depend on:
    // 1 is b.txt and 3 is the link.
    EXPECT_EQ(written, BatchRenameService::previewNames(inputs, config));
    EXPECT_TRUE(QFileInfo(copies[0]).dir().dirName().startsWith("renamed-"));
    EXPECT_TRUE(QFileInfo(copies[3]).isSymLink()) << "a link is copied as a link";
    QFile second(copies[1]);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "b.txt");
    for (const QString& input : std::as_const(inputs))
        EXPECT_TRUE(QFileInfo::exists(input)) << "the picked files stay";

    // A name with "/", a name two files of the batch would share (1→2 while 2 exists), and a
    // file gone after the pick: each refused with its own reason, and nothing left behind.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    // The folder of the successful run is already there, so every refusal is compared with this
    // listing and not with an empty one.
    const QStringList before = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The path at fault must be the last in paths, since the loop compares filePath() with
    // paths.last().
    struct Refusal {
        std::function<void(BatchRenameConfiguration&)> set;
        QStringList paths;
        QString reason;
    };
    const QList<Refusal> refusals = {
        {[](auto& c) {
             // The prefix turns a.txt into ../a.txt, which would lie outside the batch's own
             // folder.
             c.mode = BatchRenameMode::PrefixSuffix;
             c.prefixText = "../";
         },
         {inputs[0]},
         AppLocalization::format(QStringLiteral("batch-rename.unusable-name.format"),
                                 {QStringLiteral("../a.txt"), QStringLiteral("a.txt")})},
        {[](auto& c) {
             // a.txt becomes b.txt while b.txt keeps its name, so the clash exists only among the
             // new names.
             c.mode = BatchRenameMode::FindReplace;
             c.findText = "a";
             c.replaceText = "b";
         },
         {inputs[0], inputs[1]},
         AppLocalization::format(QStringLiteral("batch-rename.clash.format"),
                                 {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("b.txt")})},
        {{},
         {inputs[0], dir.filePath("gone.txt")},
         AppLocalization::format(QStringLiteral("file-input.missing.format"), {QStringLiteral("gone.txt")})},
        {{},
         {inputs[0], dir.filePath("pipe")},
         AppLocalization::format(QStringLiteral("file-input.fifo.format"), {QStringLiteral("pipe")})},
    };
    for (const Refusal& r : refusals) {
        BatchRenameConfiguration bad = renameConfig(BatchRenameMode::Sequence);
        if (r.set)
            r.set(bad);
        try {
            // Opening a named pipe for reading normally blocks until a writer appears. With none
            // here, the pipe has to be recognised by its file type for the run to end with its own
            // reason.
            service.rename(r.paths, bad);
            ADD_FAILURE() << "refused run went through";
        } catch (const ProcessingError& e) {
            // The case is the same for every refusal, so only the description tells the reasons
            // apart.
            EXPECT_EQ(e.errorCase(), ProcessingError::Case::UnreadableFile);
            EXPECT_EQ(e.filePath(), r.paths.last());
            EXPECT_EQ(e.errorDescription(), r.reason);
        }
        EXPECT_EQ(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before) << "no half-written folder";
    }
    ::unlink(QFile::encodeName(dir.filePath("pipe")).constData());
    // Each position holds the index of the first other entry with the same name, or -1 if there is
    // none. The three 1.txt entries sit at 0, 2 and 4: the first points to 2, the later two point
    // to 0.
    EXPECT_EQ(BatchRenameService::clashes({"1.txt", "2.txt", "1.txt", "3.txt", "1.txt"}),
              QList<qsizetype>({2, -1, 0, -1, 0}));
    // The names looked for start with a dot, so the listing needs QDir::Hidden to find them.
    for (const QString& folder : QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& name : QDir(QDir(out).filePath(folder)).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(name.startsWith(".renaming-")) << "no partial copy";
    // The four entries are a.txt, b.txt, c.txt and the link. QDir::System would list the pipe as
    // well, which is why it is unlinked before this count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 4)
        << "nothing written beside the picked files";
}
