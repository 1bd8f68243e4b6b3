/*
 * Runs the archive packer, the extractor and the batch renamer under a file size limit of 1 MiB
 * and looks at what is left on disk. Inputs are written without the limit, the tool then runs
 * inside runWithFileSizeLimit, and its result comes back as a number, where 0 means that it failed
 * as expected. Afterwards the output folder is listed with sizes, so a file cut short is found by
 * its length.
 */
#include "Core/Services/ArchiveService.h"
#include "Features/Conversion/BatchRenameService.h"

#include "Support/FileSizeLimit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What the file tools write, each on a disk that fills up after 1 MiB: the run fails with an
// error and no file that appears under its name is cut short.
class FileToolWritersFullDiskTest : public ::testing::Test {
protected:
    static constexpr qint64 limit = 1 << 20;

    void SetUp() override { QDir().mkpath(outputFolder()); }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    FileExportService exporter() const { return FileExportService(outputFolder()); }
    // The size alone picks the fill letter, so two files of equal size have equal content and
    // differ by name.
    QString write(const QString& name, qint64 size)
    {
        const QString path = m_dir.filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, char('a' + size % 23)));
        return path;
    }
    // Every regular file below the output folder, with its size.
    QList<std::pair<QString, qint64>> outputFiles() const
    {
        QList<std::pair<QString, qint64>> files;
        // Hidden and system entries are included so that temporary files with a leading dot are
        // not overlooked.
        QDirIterator it(outputFolder(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.append({QDir(outputFolder()).relativeFilePath(path), QFileInfo(path).size()});
        }
        return files;
    }
    // 0 when `work` threw an error (not a cancellation), 1 when it returned.
    static int failsWithError(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const OperationCancelled&) {
            // Caught before the general handler so that a cancellation gets a number of its own
            // and cannot pass for the expected failure.
            return 2;
        } catch (const std::exception&) {
            return 0;
        }
        return 1;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(FileToolWritersFullDiskTest, PackingLeavesNoArchive)
{
    // Each input is below the limit of 1024 KiB, but together they hold 1400 KiB, so no single
    // input is too large by itself.
    const QStringList inputs = {write("a.bin", 700 << 10), write("b.bin", 700 << 10)};
    EXPECT_EQ(
        runWithFileSizeLimit(
            limit,
            [&] { return failsWithError([&] { ArchiveService(exporter()).zip(inputs, QStringLiteral("pack")); }); }),
        0);
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(FileToolWritersFullDiskTest, ExtractionKeepsOnlyCompleteEntries)
{
    const QString small = write("small.bin", 300 << 10);
    const QString big = write("big.bin", 3 << 20);
    // Packed without the limit, then moved out of the output folder, so that the listing after the
    // extraction holds nothing but extracted files.
    const QString archive = ArchiveService(exporter()).zip({small, big}, QStringLiteral("pack"));
    const QString packed = m_dir.filePath(QStringLiteral("pack.zip"));
    ASSERT_TRUE(QFile::rename(archive, packed));
    EXPECT_EQ(runWithFileSizeLimit(limit,
                                   [&] { return failsWithError([&] { ArchiveService(exporter()).extract(packed); }); }),
              0);
    // The 300 KiB entry fits and may stay, or may be gone; both are accepted. The 3 MiB entry
    // cannot be complete, so any other size means a truncated file.
    for (const auto& [name, size] : outputFiles()) {
        EXPECT_FALSE(QFileInfo(name).fileName().startsWith(QStringLiteral(".extracting-"))) << name.toStdString();
        EXPECT_EQ(size, 300 << 10) << name.toStdString() << " is not a complete entry";
    }
}

TEST_F(FileToolWritersFullDiskTest, RenamedCopiesAreCompleteOrAbsent)
{
    // 600 KiB fits, while 3 << 19 is 1.5 MiB and does not. The loop below therefore accepts the
    // first copy in full or no copy at all.
    const QStringList inputs = {write("one.bin", 600 << 10), write("two.bin", 3 << 19)};
    BatchRenameConfiguration config;
    EXPECT_EQ(
        runWithFileSizeLimit(
            limit, [&] { return failsWithError([&] { BatchRenameService(exporter()).rename(inputs, config); }); }),
        0);
    for (const auto& [name, size] : outputFiles())
        EXPECT_EQ(size, 600 << 10) << name.toStdString() << " is cut short";
}
