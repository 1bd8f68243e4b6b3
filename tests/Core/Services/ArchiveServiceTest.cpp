/*
 * Runs the archive service on real files in a temporary folder, packing, extracting and summing up
 * the result. Archives that the service itself would not produce are written with libzip, and some
 * are then altered byte by byte to get equal names, a wrong checksum or a false size. Refusals are
 * compared by their full localized message, and most failing runs are followed by a listing of the
 * output folder to show that nothing was left there. Each test has its own temporary folder; where
 * a test extracts successfully before a failing case, it clears the output folder first.
 */
#include "Core/Services/ArchiveService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

// One entry of a hand-made archive: its raw name, data and Unix mode (0 for none).
struct ArchiveFixtureEntry {
    QByteArray name;
    QByteArray data;
    // Holds the file type bits as well as the permissions, for example S_IFLNK | 0777. For a link
    // the data is its target path.
    quint32 mode = 0;
};

// A failed ASSERT in here returns from this helper alone; the calling test is marked as failed but
// goes on.
void writeFixtureArchive(const QString& path, const QList<ArchiveFixtureEntry>& entries, const char* password = nullptr)
{
    int error = 0;
    // ZIP_TRUNCATE empties an existing file, so a loop can reuse one archive name without carrying
    // over entries from the round before.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ArchiveFixtureEntry& entry : entries) {
        // libzip reads the buffer as late as zip_close and then releases it with free(), as the
        // last argument of zip_source_buffer asks. The copy must therefore come from malloc and
        // must not be freed here. The extra byte avoids a request for zero bytes when an entry is
        // empty.
        void* copy = std::malloc(size_t(entry.data.size()) + 1);
        std::memcpy(copy, entry.data.constData(), size_t(entry.data.size()));
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(entry.data.size()), 1);
        // The raw flag makes libzip take the name bytes as given, without guessing or checking an
        // encoding.
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << entry.name.constData();
        // Stored data stands in the file unchanged, which lets a test find a payload by its bytes
        // and alter it.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        // The upper 16 bits of the external attributes hold the Unix mode: S_IFREG | 0644 is
        // 0x81A4 and becomes 0x81A40000.
        if (entry.mode)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, entry.mode << 16);
        if (password) {
            ASSERT_EQ(zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password), 0);
        }
    }
    // The file is written at this point, so errors in the entry data show up here and not at the
    // calls above.
    ASSERT_EQ(zip_close(archive), 0);
}

// Lists folders, hidden items, links and special files too, so even an empty folder left behind is
// noticed. A folder that does not exist gives an empty list, the same as an empty one. Sorting
// makes the result independent of directory order.
QStringList treeOf(const QString& folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(folder).relativeFilePath(it.next()));
    paths.sort();
    return paths;
}

void writeArchiveBytes(const QString& path, const QByteArray& data)
{
    // Creates the parent folders first, so tests can name nested paths directly. Opening for
    // writing then replaces earlier content.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The refusal's reason, or "" when the archive was extracted.
QString refusalText(const std::function<void()>& extract)
{
    try {
        extract();
    } catch (const ProcessingError& error) {
        // All refusals share this one error case, so the reason can be told from the message
        // alone. That is why the tests compare texts.
        EXPECT_EQ(error.errorCase(), ProcessingError::Case::UnreadableFile);
        return error.errorDescription();
    }
    return {};
}

QString refusalFor(ArchiveRefusal why, const QString& name)
{
    // Builds the expected text from the same message key the refusal stands for, so the tests do
    // not depend on the wording or language.
    return AppLocalization::format(ArchiveRefusals::messageKey(why), {name});
}

class ArchiveServiceTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The folder is not created here; treeOf copes with its absence.
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    ArchiveService service(ArchiveService::Limits limits = {}) const
    {
        return ArchiveService(FileExportService(outputFolder()), limits);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ArchiveServiceTest, EntryNamesAreNumberedCaseInsensitivelyAndArchiveNamesCleaned)
{
    // The number goes before the extension and each name keeps its own letter case. The third
    // a.txt finds both the plain name and number 1 taken, the latter by A (1).TXT, and so gets 2.
    EXPECT_EQ(ArchiveService::uniqueEntryNames({"a.txt", "A.TXT", "a.txt", "notes", "Notes"}),
              QStringList({"a.txt", "A (1).TXT", "a (2).txt", "notes", "Notes (1)"}));
    // Number 1 is already used by an input that really has that name, so the repeated a.txt moves
    // on to 2.
    EXPECT_EQ(ArchiveService::uniqueEntryNames({"a.txt", "a (1).txt", "a.txt"}),
              QStringList({"a.txt", "a (1).txt", "a (2).txt"}));
    // Outer blanks are dropped and each forbidden character becomes one dash. The last name has
    // seven of them after the letter and so gets seven dashes; a name of blanks alone ends up
    // empty.
    const QList<std::pair<QString, QString>> names = {
        {"Q3: report", "Q3- report"}, {"a/b", "a-b"}, {"   ", ""}, {" */ ", "--"}, {"a\\?%|\"<>", "a-------"}};
    for (const auto& [wished, cleaned] : names)
        EXPECT_EQ(ArchiveService::sanitizeFileName(wished), cleaned) << wished.toStdString();
}

TEST_F(ArchiveServiceTest, PacksStoredEntriesUnderUniqueNamesAndKeepsLinks)
{
    writeArchiveBytes(path("one/report.pdf"), "first");
    writeArchiveBytes(path("two/report.pdf"), "second");
    writeArchiveBytes(path("folder/inner/deep.txt"), "deep");
    writeArchiveBytes(path("folder/.hidden"), "h");
    // The target is relative to the link's own folder, so it points at folder/inner/deep.txt and
    // must still do so wherever the archive is extracted.
    ASSERT_EQ(::symlink("inner/deep.txt", QFile::encodeName(path("folder/link")).constData()), 0);

    const QString archive = service().zip({path("one/report.pdf"), path("two/report.pdf"), path("folder")}, "a/b");
    // The cleaned name is followed by a UUID in upper case, 36 characters with its dashes, so two
    // runs with the same wished name do not collide.
    EXPECT_TRUE(QRegularExpression("^a-b-[0-9A-F-]{36}\\.zip$").match(QFileInfo(archive).fileName()).hasMatch());
    EXPECT_EQ(treeOf(outputFolder()), QStringList({QFileInfo(archive).fileName()})) << "no temporary left";

    QProcess listing;
    // The verbose listing names the compression method of each entry, which the check for
    // "deflated" below searches.
    listing.start("unzip", {"-Z", "-v", archive});
    ASSERT_TRUE(listing.waitForFinished(RealWait::ceilingMs));
    const QString text = QString::fromUtf8(listing.readAllStandardOutput());
    QProcess names;
    names.start("unzip", {"-Z1", archive});
    ASSERT_TRUE(names.waitForFinished(RealWait::ceilingMs));
    QStringList entries = QString::fromUtf8(names.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    entries.sort();
    // Folders have entries of their own, ending in a slash. The numbered report sorts first
    // because a blank comes before a dot.
    EXPECT_EQ(entries, QStringList({"folder/", "folder/.hidden", "folder/inner/", "folder/inner/deep.txt",
                                    "folder/link", "report (1).pdf", "report.pdf"}));
    EXPECT_FALSE(text.contains("deflated")) << "every entry is stored";

    // What was packed comes back byte for byte, the link still a link.
    const QString extracted = service().extract(archive);
    QFile second(QDir(extracted).filePath("report (1).pdf"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "second");
    // symLinkTarget returns an absolute path, so the relative target is expected resolved against
    // the extraction folder.
    EXPECT_EQ(QFileInfo(QDir(extracted).filePath("folder/link")).symLinkTarget(),
              QDir(extracted).filePath("folder/inner/deep.txt"));

    const ArchiveResultSummary summary = ArchiveResultSummary::extractedFolder(extracted);
    // Seven entries were packed, but folders, the link and the hidden file are not counted. The
    // three left hold 5, 6 and 4 bytes, 15 in all.
    EXPECT_EQ(summary.fileCount, 3);
    EXPECT_EQ(summary.totalByteCount, 5 + 6 + 4);
    EXPECT_EQ(summary.fileTypes, QStringList({"PDF", "TXT"}));
    QStringList listed;
    for (const QString& file : summary.filePaths)
        listed.append(QDir(extracted).relativeFilePath(file));
    EXPECT_EQ(listed, QStringList({"folder/inner/deep.txt", "report (1).pdf", "report.pdf"}));
}

TEST_F(ArchiveServiceTest, PackingFailuresLeaveNothingBehind)
{
    EXPECT_THROW(service().zip({}, "x"), ProcessingError);
    writeArchiveBytes(path("kept.txt"), "k");
    try {
        // The first input is readable and the second does not exist, so the failure has to name
        // the second path and also undo whatever was begun for the first.
        service().zip({path("kept.txt"), path("gone.txt")}, "x");
        ADD_FAILURE() << "a missing input must fail";
    } catch (const ProcessingError& error) {
        EXPECT_EQ(error.errorCase(), ProcessingError::Case::UnreadableFile);
        EXPECT_EQ(error.filePath(), path("gone.txt"));
    }
    CancellationToken cancel;
    cancel.cancel();
    EXPECT_THROW(service().zip({path("kept.txt")}, "x", cancel), OperationCancelled);
    // Covers all three failures above at once: no input, an absent input and a cancelled run.
    EXPECT_EQ(treeOf(outputFolder()), QStringList());
}

TEST_F(ArchiveServiceTest, SummaryListsByPlainNameOrderAndSkipsHiddenItems)
{
    writeArchiveBytes(path("s/sub/b.txt"), "bb");
    writeArchiveBytes(path("s/sub/A.txt"), "a");
    writeArchiveBytes(path("s/a.txt"), "a");
    writeArchiveBytes(path("s/noext"), "n");
    writeArchiveBytes(path("s/c.JPG"), "");
    writeArchiveBytes(path("s/d.jpg"), "");
    writeArchiveBytes(path("s/.hidden/x.txt"), "x");
    const ArchiveResultSummary summary = ArchiveResultSummary::extractedFolder(path("s"));
    // The file in the hidden folder is skipped although its own name is not hidden. The sizes are
    // 2, 1, 1, 1 and twice 0, which makes 5.
    EXPECT_EQ(summary.fileCount, 6);
    EXPECT_EQ(summary.totalByteCount, 5);
    // Extensions are merged regardless of case, so c.JPG and d.jpg give one JPG, and noext adds no
    // type.
    EXPECT_EQ(summary.fileTypes, QStringList({"JPG", "TXT"}));
    QStringList names;
    for (const QString& file : summary.filePaths)
        names.append(QFileInfo(file).fileName());
    // Sorted by file name, not by path: b.txt from the subfolder stands between a.txt and c.JPG.
    // Capitals come first, so A.txt precedes a.txt.
    EXPECT_EQ(names, QStringList({"A.txt", "a.txt", "b.txt", "c.JPG", "d.jpg", "noext"}));
    EXPECT_THROW(ArchiveResultSummary::extractedFolder(path("s/none")), FileSystemError);
}

// Each refusal names the archive as the user picked it and says why; nothing is written, not
// even an empty folder.
TEST_F(ArchiveServiceTest, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    const quint32 file = S_IFREG | 0644;
    using R = ArchiveRefusal;
    // The first case puts a harmless entry ahead of the bad one, so a check made during writing
    // would leave ok.txt behind. Link targets count from the link's own folder: from sub, ../../x
    // climbs one level above the root. In the chain, sub/up leads to the root, so sub/up/.. lies
    // outside, although shortening the text alone would give sub, which is inside.
    const QList<std::tuple<const char*, QList<ArchiveFixtureEntry>, ArchiveRefusal>> cases = {
        {"parent", {{"ok.txt", "ok"}, {"../x", "evil"}}, R::unsafe},
        {"absolute", {{"/abs", "evil"}}, R::unsafe},
        {"drive", {{"C:\\x", "evil"}}, R::unsafe},
        {"backslash parent", {{"a\\..\\..\\x", "evil"}}, R::unsafe},
        {"inner parent", {{"a/../b", "evil"}}, R::unsafe},
        {"dot", {{"./a", "evil"}}, R::unsafe},
        {"empty part", {{"a//b", "evil"}}, R::unsafe},
        {"duplicate", {{"d.txt", "1"}, {"D.txt", "2"}}, R::duplicateName}, // the second would write over the first
        {"link out absolute", {{"l", "/etc", S_IFLNK | 0777}}, R::unsafe},
        {"link out relative", {{"sub/l", "../../x", S_IFLNK | 0777}}, R::unsafe},
        {"link chain out", {{"sub/up", "..", S_IFLNK | 0777}, {"l", "sub/up/..", S_IFLNK | 0777}}, R::unsafe},
        {"link used as folder", {{"link", "sub", S_IFLNK | 0777}, {"link/f", "evil", file}}, R::unsafe},
        {"file used as folder", {{"f", "x", file}, {"f/g", "evil", file}}, R::unsafe},
        {"fifo", {{"p", "", S_IFIFO | 0644}}, R::unsafe},
        {"device", {{"dev", "", S_IFCHR | 0644}}, R::unsafe},
        {"nul inside a name", {{"safe.txt@hidden", "evil"}}, R::unsafe},
    };
    for (const auto& [label, entries, why] : cases) {
        const QString archive = path(QStringLiteral("hostile.zip"));
        writeFixtureArchive(archive, entries);
        if (QByteArray(label) == "duplicate") {
            // The writer refuses a second equal name, so the second one is renamed in the bytes.
            QFile file(archive);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // Changes the name in both the local header and the central directory. Old and new
            // name are equally long, so the offsets stored in the archive stay right.
            bytes.replace("D.txt", "d.txt");
            file.seek(0);
            file.write(bytes);
        }
        if (QByteArray(label) == "nul inside a name") {
            QFile file(archive);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // A NUL would end the C string passed to libzip, so the name is written with @ and
            // patched afterwards. The length of 15 is explicit because the constructor would
            // otherwise stop at the NUL; it equals the old length, so the file can be overwritten
            // in place.
            bytes.replace("safe.txt@hidden", QByteArray("safe.txt\0hidden", 15));
            file.seek(0);
            file.write(bytes);
        }
        // The name passed in differs from the file's own, which shows that the message uses the
        // name the user picked.
        EXPECT_EQ(refusalText([&] { service().extract(archive, {}, {}, QStringLiteral("Holiday.zip")); }),
                  refusalFor(why, QStringLiteral("Holiday.zip")))
            << label;
        EXPECT_EQ(treeOf(outputFolder()), QStringList()) << label << " left something behind";
        // Looks at the whole temporary folder, so an entry that climbed out of the output folder
        // is found as well.
        QStringList outside = treeOf(m_dir.path());
        outside.removeAll(QStringLiteral("out"));
        EXPECT_EQ(outside, QStringList({"hostile.zip"})) << label << " wrote outside";
    }
}

TEST_F(ArchiveServiceTest, DamagedEncryptedAndForeignFilesSayWhich)
{
    // A link that stays inside is fine, and setuid bits never reach the disk.
    writeFixtureArchive(path("good.zip"), {{"sub/l", "../t.txt", S_IFLNK | 0777}, {"t.txt", "data", S_IFREG | 04755}});
    const QString good = service().extract(path("good.zip"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(good).filePath("t.txt")).constData(), &info), 0);
    // 07000 covers the setuid, setgid and sticky bits; the entry was stored with 04755.
    EXPECT_EQ(info.st_mode & 07000, 0u);
    // Clears the successful extraction, since the checks below expect an empty output folder.
    QDir(outputFolder()).removeRecursively();

    const QByteArray payload(4096, 'p');
    writeFixtureArchive(path("base.zip"), {{"first.txt", "fine"}, {"big.bin", payload}});
    QFile base(path("base.zip"));
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    const QByteArray bytes = base.readAll();
    const qsizetype payloadAt = bytes.indexOf(payload);
    ASSERT_GT(payloadAt, 0);

    QByteArray badCrc = bytes;
    // Alters one data byte and no size, so only the checksum can reveal it, and that takes reading
    // the data.
    badCrc[payloadAt + 100] = 'X';
    QByteArray lyingSize = bytes; // the central record of big.bin claims 16 bytes
    // The last central record belongs to big.bin, the second entry written.
    const qsizetype central = lyingSize.lastIndexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    // The uncompressed size starts at offset 24 of the record, low byte first. 4096 is stored as
    // 00 10 00 00, so setting the first two bytes to 16 and 0 makes it 16.
    lyingSize[central + 24] = 16;
    lyingSize[central + 25] = 0;
    using R = ArchiveRefusal;
    // The truncated file loses its central directory, which stands at the end, yet it must be
    // reported as damaged, while plain text and an empty file are no zip at all.
    const QList<std::tuple<const char*, QByteArray, ArchiveRefusal>> cases = {
        {"bad checksum", badCrc, R::damaged},  {"truncated", bytes.left(payloadAt + 2000), R::damaged},
        {"lying size", lyingSize, R::damaged}, {"not a zip", QByteArray("plain text, not an archive"), R::notZip},
        {"empty", QByteArray(), R::notZip},
    };
    for (const auto& [label, data, why] : cases) {
        writeArchiveBytes(path("damaged.zip"), data);
        EXPECT_EQ(refusalText([&] { service().extract(path("damaged.zip"), {}, {}, QStringLiteral("Mine.zip")); }),
                  refusalFor(why, QStringLiteral("Mine.zip")))
            << label;
        EXPECT_EQ(treeOf(outputFolder()), QStringList()) << label << ": a failed run leaves nothing";
    }

    writeFixtureArchive(path("locked.zip"), {{"secret.txt", "s"}}, "password");
    EXPECT_EQ(refusalText([&] { service().extract(path("locked.zip")); }),
              refusalFor(R::encrypted, QStringLiteral("locked.zip")))
        << "the file's own name when none is given";
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.zip")).constData(), 0600), 0);
    EXPECT_EQ(refusalText([&] { service().extract(path("pipe.zip")); }),
              AppLocalization::format(QStringLiteral("file-input.fifo.format"), {QStringLiteral("pipe.zip")}))
        << "a FIFO is refused, never waited on";
    EXPECT_EQ(treeOf(outputFolder()), QStringList());
}

// Extracted files and folders get the archive's permission bits as far as the umask allows, as
// any new file does (0777 and 0666 in the archive do not make world-writable files).
TEST_F(ArchiveServiceTest, ExtractedPermissionsFollowTheUmask)
{
    writeFixtureArchive(path("modes.zip"), {{"open/", "", S_IFDIR | 0777},
                                            {"open/all.txt", "a", S_IFREG | 0666},
                                            {"open/tool", "t", S_IFREG | 0777},
                                            {"private.txt", "p", S_IFREG | 0600}});
    // The umask belongs to the whole process, so it is set to a known value just for the
    // extraction and put back right after it.
    const mode_t previous = ::umask(022);
    const QString folder = service().extract(path("modes.zip"));
    ::umask(previous);
    const auto modeOf = [&](const char* name) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(QDir(folder).filePath(QString::fromUtf8(name))).constData(), &info), 0)
            << name;
        // Drops the file type bits and keeps the permissions together with the three special bits.
        return info.st_mode & 07777;
    };
    // 022 takes write permission from group and others: 0777 becomes 0755 and 0666 becomes 0644,
    // while 0600 has nothing to lose.
    EXPECT_EQ(modeOf("open"), 0755u);
    EXPECT_EQ(modeOf("open/all.txt"), 0644u);
    EXPECT_EQ(modeOf("open/tool"), 0755u);
    EXPECT_EQ(modeOf("private.txt"), 0600u);
}

TEST_F(ArchiveServiceTest, ArchivesBeyondTheLimitsAreRefusedAndCancelRemovesTheFolder)
{
    writeFixtureArchive(path("many.zip"), {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // Each call sets one limit and leaves the other at its default, so each limit is shown to work
    // alone: three entries against two, then three bytes against two.
    EXPECT_EQ(refusalText([&] { service({.maxEntries = 2}).extract(path("many.zip")); }),
              refusalFor(ArchiveRefusal::tooLarge, QStringLiteral("many.zip")));
    EXPECT_EQ(refusalText([&] { service({.maxTotalBytes = 2}).extract(path("many.zip")); }),
              refusalFor(ArchiveRefusal::tooLarge, QStringLiteral("many.zip")));
    // Starts the cancelled run from an empty output folder, so the final check concerns that run
    // alone.
    QDir(outputFolder()).removeRecursively();

    CancellationToken cancel;
    cancel.cancel();
    EXPECT_THROW(service().extract(path("many.zip"), cancel), OperationCancelled);
    EXPECT_EQ(treeOf(outputFolder()), QStringList());
}
