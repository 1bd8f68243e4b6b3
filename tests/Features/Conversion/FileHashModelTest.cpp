/*
 * Runs a file hash model against real files and checks its state after each step: pick, compare,
 * copy and export. Picking a file clears the old digests and starts a computation that finishes
 * later, so the tests poll isComputing before reading results. The verdict and the matched row
 * follow from the compare text and the current digests, and the compare text outlives a new pick.
 * Reports go into a private folder below the work path given to the model, and that folder
 * disappears with the model.
 */
#include "Features/Conversion/FileHashModel.h"

#include "Shared/ProgressPercent.h"
#include "Support/FileSizeLimit.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Kept in lower case, the form the model returns; tests change it to upper case to show that
// comparing ignores case.
const char* const abcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class FileHashModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("work")));
        m_model = std::make_unique<FileHashModel>(m_dir.filePath(QStringLiteral("work")));
    }
    // The QFile is destroyed on return, which flushes and closes it, so the caller gets a path to
    // complete data. EXPECT is used because ASSERT cannot be used in a function that returns a
    // value.
    QString write(const QString& name, const QByteArray& data)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    }
    // A failed ASSERT leaves just this helper and the test carries on, so callers check hashResult
    // or error themselves before reading through them.
    void selectAndWait(const QString& path)
    {
        m_model->selectFile(path);
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isComputing; }));
    }

    // Declared before the model so that the model is destroyed first, while the folder it cleans
    // up in still exists.
    QTemporaryDir m_dir;
    std::unique_ptr<FileHashModel> m_model;
};

} // namespace

TEST_F(FileHashModelTest, ComparesPastedDigestsAndKeepsThemAcrossPicks)
{
    selectAndWait(write("abc.txt", "abc"));
    ASSERT_TRUE(m_model->state().hashResult);
    EXPECT_EQ(m_model->state().hashResult->sha256, abcSha256);

    // Pasting drops the white space at both ends but keeps the letter case, as the next check
    // shows; the case is ignored when the digests are compared.
    m_model->paste(QStringLiteral("  \n") + QString::fromLatin1(abcSha256).toUpper() + QStringLiteral("\n"));
    EXPECT_EQ(m_model->state().compareText, QString::fromLatin1(abcSha256).toUpper());
    ASSERT_TRUE(m_model->verdict());
    EXPECT_EQ(m_model->verdict()->matchedAlgorithm, HashAlgorithm::SHA256);
    for (HashAlgorithm algorithm : HashAlgorithms::allCases())
        EXPECT_EQ(m_model->isRowMatched(algorithm), algorithm == HashAlgorithm::SHA256);
    m_model->paste(QString());
    EXPECT_FALSE(m_model->state().compareText.isEmpty()) << "a paste without text changes nothing";

    // Blank text is not empty: it gets the no-match verdict and marks no row.
    m_model->setCompareText(QStringLiteral("  \n "));
    ASSERT_TRUE(m_model->verdict());
    EXPECT_FALSE(m_model->verdict()->isMatch);
    EXPECT_FALSE(m_model->isRowMatched(HashAlgorithm::MD5));

    m_model->setCompareText(QString::fromLatin1(abcSha256));
    // Exported here so that there is a report path for the next pick to clear.
    m_model->exportReport();
    ASSERT_TRUE(m_model->state().reportPath);
    // Called without waiting, because the following checks are about the state right after the
    // pick, before the new digests are in.
    m_model->selectFile(write("empty.bin", ""));
    EXPECT_FALSE(m_model->state().hashResult) << "a new pick clears the digests at once";
    EXPECT_FALSE(m_model->state().reportPath);
    EXPECT_EQ(m_model->state().compareText, QString::fromLatin1(abcSha256));
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isComputing; }));
    EXPECT_EQ(m_model->state().totalBytes, 0) << "no byte line for an empty file";
    EXPECT_EQ(m_model->state().hashResult->md5, "d41d8cd98f00b204e9800998ecf8427e");
    // The digest of abc is still in the compare text, so against the empty file the verdict exists
    // but is no match.
    EXPECT_FALSE(m_model->verdict()->isMatch);
}

TEST_F(FileHashModelTest, ANewPickWinsOverTheRunningOne)
{
    // 48 MiB takes long enough to digest that the second pick normally arrives while the first is
    // still being worked on.
    const QString big = write("big.bin", QByteArray(48 << 20, 'b'));
    const QString small = write("abc.txt", "abc");
    m_model->selectFile(big);
    selectAndWait(small);
    ASSERT_TRUE(m_model->state().hashResult);
    EXPECT_EQ(m_model->state().hashResult->sha256, abcSha256);
    EXPECT_EQ(m_model->state().selectedFile, small);
    // Whatever the first digest still sends must not land on the second pick.
    QTest::qWait(200);
    EXPECT_EQ(m_model->state().hashResult->fileSize, 3);
    EXPECT_FALSE(m_model->state().isComputing);
}

TEST_F(FileHashModelTest, FailuresShowAnErrorAndNoDigests)
{
    const QString gone = m_dir.filePath("gone.bin");
    selectAndWait(gone);
    EXPECT_FALSE(m_model->state().hashResult);
    ASSERT_TRUE(m_model->state().error);
    EXPECT_EQ(*m_model->state().error, ProcessingError::unreadableFile(gone));
    m_model->dismissError();
    EXPECT_FALSE(m_model->state().error);
    EXPECT_EQ(m_model->state().selectedFile, gone) << "the file card stays";

    // A report that cannot be written says so and offers nothing to share (here the place for
    // the private folder is a file, which stops root as well).
    FileHashModel blocked(write("not-a-folder", "x"));
    blocked.selectFile(write("abc.txt", "abc"));
    ASSERT_TRUE(RealWait::until([&] { return !blocked.state().isComputing; }));
    blocked.exportReport();
    EXPECT_EQ(blocked.state().error, ProcessingError::unableToWrite());
    EXPECT_FALSE(blocked.state().reportPath);
}

// "café.bin" in Latin-1, picked through a dialog that hands over decoded text: the file is
// found and digested under its own bytes, and the screen shows its name.
TEST_F(FileHashModelTest, OpensAFileWhoseNameIsNotUtf8)
{
    // The byte 0xE9 followed by a full stop is not valid UTF-8. The file is made with open() on
    // raw bytes because a QString path could not carry that byte unchanged.
    const QByteArray native = QFile::encodeName(m_dir.path()) + "/caf\xE9.bin";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    // Decoding puts U+FFFD in place of the byte, and encoding that text again would name another
    // file. The model has to get back to the real bytes, which selectedNativePath then confirms.
    selectAndWait(QFile::decodeName(native));
    ASSERT_FALSE(m_model->state().error) << m_model->state().error->errorDescription().toStdString();
    ASSERT_TRUE(m_model->state().hashResult);
    EXPECT_EQ(m_model->state().hashResult->sha256, abcSha256);
    EXPECT_EQ(m_model->state().selectedNativePath, native);
    EXPECT_EQ(m_model->fileName(), QStringLiteral("caf\uFFFD.bin"));
}

TEST_F(FileHashModelTest, ReportIsPrivateAndRewrittenUnderOneName)
{
    selectAndWait(write("abc.txt", "abc"));
    m_model->exportReport();
    ASSERT_TRUE(m_model->state().reportPath);
    const QString first = *m_model->state().reportPath;
    EXPECT_EQ(QFileInfo(first).fileName(), m_model->reportFileName());
    EXPECT_TRUE(QFileInfo(first).fileName().contains(QStringLiteral("abc.txt")));
    struct stat info {};
    // Looks at the folder that holds the report, not at the report: mode 0700 keeps other users
    // out. The mask removes the file type bits that st_mode also carries.
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(first).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    QFile report(first);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("abc.txt")));
    EXPECT_TRUE(text.contains(QString::fromLatin1(abcSha256)));
    m_model->exportReport();
    EXPECT_EQ(m_model->state().reportPath, first);

    EXPECT_TRUE(m_model->copyAllText().contains(QString::fromLatin1(abcSha256)));
    // With marks lasting 100 ms, the SHA-256 mark is due to end at 100 and the MD5 mark, set at
    // about 50, at 150. The check falls at about 130, after the first timer and before the second.
    m_model->setCopiedMarkDuration(100);
    EXPECT_EQ(m_model->copyDigest(HashAlgorithm::SHA256), QString::fromLatin1(abcSha256));
    QTest::qWait(50);
    m_model->copyDigest(HashAlgorithm::MD5);
    QTest::qWait(80);
    EXPECT_EQ(m_model->state().copiedAlgorithm, HashAlgorithm::MD5) << "the earlier row's timer leaves the new mark";
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().copiedAlgorithm; }));

    const QString folder = QFileInfo(first).path();
    // Destroying the model is what removes the folder, so its path is taken beforehand.
    m_model.reset();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the report goes with the screen";
}

TEST_F(FileHashModelTest, AReportOnAFullDiskIsAnErrorAndNoFile)
{
    // The digests are finished before the limit applies, so the export is the step that meets it.
    selectAndWait(write("abc.txt", "abc"));
    // The private folder exists before the disk fills; the report itself cannot be written.
    const int code = runWithFileSizeLimit(16, [&] {
        m_model->exportReport();
        const bool refused = m_model->state().error == ProcessingError::unableToWrite() && !m_model->state().reportPath;
        return refused ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    // Hidden files and subfolders are included so that a partly written file inside the private
    // folder would be found too.
    QDirIterator it(m_dir.filePath(QStringLiteral("work")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << "left " << it.next().toStdString();
}

TEST(ProgressPercent, TruncatesAndReachesOneHundredOnlyWhenDone)
{
    // 0.29 * 100 is slightly below 29 in a double, so plain truncation would give 28 where 29 is
    // expected. 0.995 must not round up to 100, and negative, NaN and infinite fractions give 0.
    const QList<std::pair<double, int>> cases = {{0, 0},          {0.29, 29}, {0.5, 50}, {0.99, 99},   {0.995, 99},
                                                 {0.9999999, 99}, {1.0, 100}, {-1, 0},   {qQNaN(), 0}, {qInf(), 0}};
    for (const auto& [fraction, percent] : cases)
        EXPECT_EQ(ProgressPercent::value(fraction), percent) << fraction;
}
