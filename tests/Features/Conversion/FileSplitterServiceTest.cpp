/*
 * Checks the splitter and merger against real files: part sizes and names, merge order, refused
 * input, cancelling and a full disk. A test writes its input below in/, calls a service whose
 * exporter points at out/, and then reads back the returned paths or lists out/. The two folders
 * lie side by side in one temporary folder, so input never appears in a listing of output. The
 * refusal and full-disk tests depend on that listing, since a folder left behind by a failed run
 * would show there.
 */
#include "Features/Conversion/FileSplitterService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sys/stat.h>

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// temporary folder and no output from an earlier one.
class FileSplitterServiceTest : public ::testing::Test {
protected:
    // Creates missing parent folders, so a name may contain a subfolder such as a/ or gap/.
    // WriteOnly truncates, so writing the same name again replaces the old content. The file is
    // closed when the function returns, which flushes the data before the service opens the path.
    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = m_dir.filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    // A file that cannot be opened yields a marker text instead of an empty array, so a missing
    // output cannot pass for an empty one in a comparison.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // Hidden entries count too, so a leftover whose name begins with a dot is seen. A folder that
    // does not exist also gives an empty list.
    QStringList outputEntries() const
    {
        return QDir(outputFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Every call builds a new service on the same output folder, so nothing held in one service
    // object can help a later call.
    FileSplitterService service() const { return FileSplitterService(FileExportService(outputFolder())); }
    // Fills the data so that misplaced parts change the joined bytes. Without the i / 7 term the
    // values would repeat every 256 bytes; with it they repeat every 896. A part of 1 MiB is no
    // multiple of 896, so neighbouring parts of that size differ. For example, i = 7 gives 917 + 1
    // = 918, whose low byte is 150.
    static QByteArray pattern(qint64 size)
    {
        QByteArray data(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            data[i] = char((i * 131 + i / 7) & 0xff);
        return data;
    }

    // Removes the whole tree, inputs and outputs, when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// Turns the thrown error into a value that EXPECT_EQ can compare. An exception of another type is
// not caught here and fails the test through GoogleTest.
ProcessingError::Case splitterErrorCase(const std::function<void()>& work)
{
    try {
        work();
    } catch (const ProcessingError& e) {
        return e.errorCase();
    }
    // The value returned next is a filler. The failure recorded here keeps a test that expects
    // NoInput from passing when nothing was thrown.
    ADD_FAILURE() << "no ProcessingError";
    return ProcessingError::Case::NoInput;
}

} // namespace

TEST_F(FileSplitterServiceTest, PartsHoldThePartSizeAndTheRemainder)
{
    struct Case {
        qint64 size;
        qint64 partSize;
        QList<qint64> parts;
    };
    // An exact multiple gets no empty extra part: 15 bytes by 5 give three parts, while 17 give
    // three and a remainder of 2. A part size above the file size gives one part with the whole
    // file, as with 2 MiB + 3 bytes by 3 MiB.
    const QList<Case> cases = {{1, 5, {1}},
                               {15, 5, {5, 5, 5}},
                               {17, 5, {5, 5, 5, 2}},
                               {3 << 20, 1 << 20, {1 << 20, 1 << 20, 1 << 20}},
                               {(2 << 20) + 3, 3 << 20, {(2 << 20) + 3}}};
    for (const Case& c : cases) {
        const QByteArray data = pattern(c.size);
        const QString path = write(QStringLiteral("one.bin"), data);
        QList<std::tuple<double, qint64, qint64>> reports;
        const QStringList parts = service().splitFile(path, c.partSize, [&](double f, qint64 part, qint64 count) {
            reports.append({f, part, count});
        });
        // Must be an ASSERT, because the loop below uses the index of a returned part to read
        // c.parts.
        ASSERT_EQ(parts.size(), c.parts.size()) << c.size << "/" << c.partSize;
        QByteArray joined;
        for (int i = 0; i < parts.size(); ++i) {
            // The number counts from 1 and is padded to at least two digits, so i = 0 gives
            // part01.
            EXPECT_EQ(QFileInfo(parts[i]).fileName(),
                      QStringLiteral("one.bin.part%1").arg(i + 1, 2, 10, QLatin1Char('0')));
            EXPECT_TRUE(QFileInfo(parts[i]).dir().dirName().startsWith(QStringLiteral("split-")));
            EXPECT_EQ(QFileInfo(parts[i]).size(), c.parts[i]);
            // Joining in the order of the returned list also proves that splitFile returns the
            // parts in file order.
            joined += read(parts[i]);
        }
        EXPECT_EQ(joined, data);
        ASSERT_FALSE(reports.isEmpty());
        // Earlier reports may be of any number, but the last one has to say that the work is
        // complete, with the part number equal to the count.
        EXPECT_EQ(reports.last(), std::make_tuple(1.0, qint64(c.parts.size()), qint64(c.parts.size())));
    }
}

TEST_F(FileSplitterServiceTest, OneHundredFiftyShuffledPartsRejoinByteIdentical)
{
    // 150 * 7 is 1050 bytes, which a part size of 7 cuts into exactly 150 parts, enough for the
    // numbers to grow from two digits to three.
    const QByteArray data = pattern(150 * 7);
    const QStringList parts = service().splitFile(write(QStringLiteral("movie.mkv"), data), 7);
    ASSERT_EQ(parts.size(), 150);
    EXPECT_EQ(QFileInfo(parts[98]).fileName(), QStringLiteral("movie.mkv.part99"));
    // As text, part100 sorts before part99, so a merge that sorted names alphabetically would
    // build a wrong file.
    EXPECT_EQ(QFileInfo(parts[99]).fileName(), QStringLiteral("movie.mkv.part100"));

    QStringList shuffled = parts;
    // The fixed seed gives the same shuffle on each run, so a failure can be repeated.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(22));
    QList<qint64> reported;
    const QString merged = service().mergeParts(shuffled, [&](double, qint64 part, qint64 count) {
        EXPECT_EQ(count, 150);
        reported << part;
    });
    EXPECT_EQ(QFileInfo(merged).fileName(), QStringLiteral("movie.mkv"));
    EXPECT_TRUE(QFileInfo(merged).dir().dirName().startsWith(QStringLiteral("merged-")));
    EXPECT_EQ(read(merged), data);
    // One report for each part, not one for each block read, and the last carries the highest
    // number.
    EXPECT_EQ(reported.size(), 150);
    EXPECT_EQ(reported.last(), 150);
}

TEST_F(FileSplitterServiceTest, MergeOrderAndMergedNames)
{
    // Numbers by value: part10 follows part09, whatever order they were given in.
    QStringList parts;
    // Written from 10 down to 1, so the list handed to the merge is in reverse. Part n holds the
    // letter 'A' + n - 1, so part01 holds A and part10 holds J, and the text spells A to J just
    // when the numbers set the order.
    for (int n = 10; n >= 1; --n)
        parts.append(
            write(QStringLiteral("a/a.bin.part%1").arg(n, 2, 10, QLatin1Char('0')), QByteArray(1, char('A' + n - 1))));
    const QString merged = service().mergeParts(parts);
    EXPECT_EQ(QFileInfo(merged).fileName(), QStringLiteral("a.bin"));
    EXPECT_EQ(read(merged), "ABCDEFGHIJ");

    // Equal names from two folders keep the order they were given in.
    const QString first = write(QStringLiteral("x/same.part01"), "1");
    // Two files with the same number are not treated as a gap or an error. The later folder is
    // passed first, so 21 shows that neither the path nor the content decides the order.
    const QString second = write(QStringLiteral("y/same.part01"), "2");
    EXPECT_EQ(read(service().mergeParts({second, first})), "21");

    // A lone file without a part number is accepted and copied, with a prefix that tells the copy
    // from its source.
    const QString notes = write(QStringLiteral("notes.txt"), "n");
    const QString copy = service().mergeParts({notes});
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("merged-notes.txt"));
    EXPECT_NE(QFileInfo(copy).path(), QFileInfo(service().mergeParts({notes})).path()) << "a new folder each run";

    // One trailing part suffix is taken off, so x.part3.part01 keeps its inner .part3. Upper-case
    // PART is not taken as a suffix, and a single digit is enough. When the rest would be empty, a
    // single dot or two dots, which cannot name a file, the whole name is kept behind the prefix.
    const QList<std::pair<QString, QString>> names = {
        {"x.part3.part01", "x.part3"},   {"A.PART01", "merged-A.PART01"},   {".part01", "merged-.part01"},
        {"..part01", "merged-..part01"}, {"...part01", "merged-...part01"}, {"a b.part7", "a b"},
    };
    for (const auto& [part, expected] : names)
        EXPECT_EQ(FileSplitterService::mergedFileName(part), expected) << part.toStdString();
    // A name that would be empty still makes a file inside the merge folder.
    EXPECT_EQ(QFileInfo(service().mergeParts({write(QStringLiteral(".part01"), "z")})).fileName(),
              QStringLiteral("merged-.part01"));
}

// Joining .001, .002 and .004 would make a short, corrupt file: refused, naming the part missing.
TEST_F(FileSplitterServiceTest, PartsWithAGapOrNoFirstPartAreRefusedNamingTheMissingOne)
{
    // The names are passed to the merge in the order listed, and missing is the file name that the
    // error text has to contain.
    struct Case {
        const char* label;
        QStringList names;
        const char* missing; // nullptr: joined
    };
    // The complete set is listed as 3, 1, 2, so the gap check has to work on the numbers and not
    // on the order given. A lone report.2024 ends in digits but is joined, while a lone
    // a.bin.part02 is refused.
    const QList<Case> cases = {
        {"gap", {"v.zip.001", "v.zip.002", "v.zip.004"}, "v.zip.003"},
        {"no first part", {"v.zip.002", "v.zip.003"}, "v.zip.001"},
        {"own parts with a gap", {"a.bin.part03", "a.bin.part01"}, "a.bin.part02"},
        {"lone later part", {"a.bin.part02"}, "a.bin.part01"},
        {"complete", {"v.zip.003", "v.zip.001", "v.zip.002"}, nullptr},
        {"not numbered", {"notes.txt", "more.txt"}, nullptr},
        {"a year, not a part", {"report.2024"}, nullptr},
    };
    for (const Case& c : cases) {
        QStringList paths;
        for (const QString& name : c.names)
            paths.append(write(QStringLiteral("gap/") + name, name.toUtf8()));
        if (!c.missing) {
            EXPECT_NO_THROW(service().mergeParts(paths)) << c.label;
        } else {
            try {
                service().mergeParts(paths);
                ADD_FAILURE() << c.label << " was joined";
            } catch (const ProcessingError& error) {
                // The whole localized text is compared, so the right kind of error with the wrong
                // file name still fails.
                EXPECT_EQ(error.errorDescription(),
                          AppLocalization::format(QStringLiteral("file-tools.merge.missing-part.format"),
                                                  {QString::fromUtf8(c.missing)}))
                    << c.label;
            }
        }
        // Empties the input folder between cases. Otherwise a.bin.part01 from the third case would
        // still lie beside a.bin.part02 in the fourth, which expects the first part to be missing.
        QDir(m_dir.filePath(QStringLiteral("in/gap"))).removeRecursively();
    }
    QDir(outputFolder()).removeRecursively();
    EXPECT_TRUE(outputEntries().isEmpty()) << "refused before anything was written";
}

// The listing of the output folder comes once, at the end, and so covers all the refusals and both
// cancelled runs together.
TEST_F(FileSplitterServiceTest, RefusalsAndFailuresLeaveNoFolder)
{
    using C = ProcessingError::Case;
    const QString file = write(QStringLiteral("f.bin"), "data");
    const QString empty = write(QStringLiteral("empty.bin"), "");
    EXPECT_EQ(splitterErrorCase([&] { service().splitFile(m_dir.filePath("missing"), 5); }), C::UnreadableFile);
    // A part size of zero or less could never get through the file, and it is reported with the
    // same case as a file that cannot be read.
    EXPECT_EQ(splitterErrorCase([&] { service().splitFile(file, 0); }), C::UnreadableFile);
    EXPECT_EQ(splitterErrorCase([&] { service().splitFile(file, -1); }), C::UnreadableFile);
    EXPECT_EQ(splitterErrorCase([&] { service().splitFile(m_dir.filePath("in"), 5); }), C::UnreadableFile)
        << "a folder";
    // An empty file can be read but holds nothing to split, so it gets NoInput, the same case as
    // an empty list of parts.
    EXPECT_EQ(splitterErrorCase([&] { service().splitFile(empty, 5); }), C::NoInput);
    EXPECT_EQ(splitterErrorCase([&] { service().mergeParts({}); }), C::NoInput);
    // One readable file does not save the merge: a single missing input refuses the whole list.
    EXPECT_EQ(splitterErrorCase([&] {
                  service().mergeParts({file, m_dir.filePath("gone.part02")});
              }),
              C::UnreadableFile);
    // A FIFO or a device is refused at once, never waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath("pipe.part01")).constData(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer opens the other end, and none does
    // here, so a service that merely tried to open it would hang the test.
    EXPECT_EQ(splitterErrorCase([&] { service().splitFile(m_dir.filePath("pipe.part01"), 5); }), C::UnreadableFile);
    EXPECT_EQ(splitterErrorCase([&] { service().mergeParts({m_dir.filePath("pipe.part01")}); }), C::UnreadableFile);
    // Reading /dev/zero never reaches an end, so a split that started on it could go on without
    // limit.
    EXPECT_EQ(splitterErrorCase([&] { service().splitFile(QStringLiteral("/dev/zero"), 5); }), C::UnreadableFile);

    // The progress callback cancels in the middle of the work, when output may already exist. The
    // token is shared with the merge below, which therefore starts with it already cancelled.
    CancellationToken cancel;
    EXPECT_THROW(service().splitFile(
                     write(QStringLiteral("big.bin"), pattern(3 << 20)), 1 << 20,
                     [&](double, qint64, qint64) { cancel.cancel(); }, cancel),
                 OperationCancelled);
    EXPECT_THROW(service().mergeParts(
                     {file, file}, [&](double, qint64, qint64) { cancel.cancel(); }, cancel),
                 OperationCancelled);
    EXPECT_TRUE(outputEntries().isEmpty()) << outputEntries().join(u' ').toStdString();
}

TEST_F(FileSplitterServiceTest, AFullDiskFailsWithoutPartialOutput)
{
    const QString big = write(QStringLiteral("big.bin"), pattern(3 << 20));
    const QString small = write(QStringLiteral("small.bin"), "x");
    service(); // the output folder exists before the child runs
    // Gives the three outcomes separate numbers: 0 for UnableToWrite, 1 for another
    // ProcessingError and 2 for a run that ended without error. This number is what the limited
    // run is compared by, and just 0 passes.
    const auto outcome = [](const std::function<void()>& work) {
        try {
            work();
        } catch (const ProcessingError& e) {
            return e.errorCase() == ProcessingError::Case::UnableToWrite ? 0 : 1;
        }
        return 2;
    };
    // The first part alone would be 2 MiB, twice the limit, so the split fails within its first
    // file.
    EXPECT_EQ(runWithFileSizeLimit(1 << 20, [&] { return outcome([&] { service().splitFile(big, 2 << 20); }); }), 0);
    // The one-byte file fits and is written first; the limit is met while the 3 MiB file is being
    // added, so the merge has to take back output it had already begun.
    EXPECT_EQ(runWithFileSizeLimit(1 << 20, [&] { return outcome([&] { service().mergeParts({small, big}); }); }), 0);
    EXPECT_TRUE(outputEntries().isEmpty()) << outputEntries().join(u' ').toStdString();
}

TEST_F(FileSplitterServiceTest, TenThousandPartsAreRecordedInOneSave)
{
    // One byte for each part makes ten thousand files out of a small input and takes the part
    // number to five digits.
    const QStringList parts = service().splitFile(write(QStringLiteral("many.bin"), pattern(10000)), 1);
    ASSERT_EQ(parts.size(), 10000);
    EXPECT_EQ(QFileInfo(parts.last()).fileName(), QStringLiteral("many.bin.part10000"));
    HistoryContainer history(m_dir.filePath(QStringLiteral("history.sqlite")));
    ProcessingHistoryStore(history.mainContext(), outputFolder()).record(parts, QStringLiteral("file-splitter-merger"));
    const QList<ProcessedItemPtr> records = history.mainContext().fetchAll();
    ASSERT_EQ(records.size(), 10000);
    // Equal times on the first and last record show that the batch shares one time stamp instead
    // of taking the clock for each part.
    EXPECT_EQ(records.first()->createdAt(), records.last()->createdAt());
}
