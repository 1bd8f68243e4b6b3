/*
 * Tests the hashing service without a model or screen: one call reads a file and returns four
 * digests with the size, another compares typed text with such a result. Progress arrives through
 * a callback during the read. Failure is reported by exception, with a separate type for
 * cancellation, so callers can tell a stopped run from an unreadable file.
 */
#include "Features/Conversion/FileHashService.h"

#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Opening for writing empties a file of the same name, so a fixture name can be reused. The file
// is flushed and closed when the function returns.
QString hashFixture(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return file.fileName();
}

} // namespace

TEST(FileHashService, DigestsMatchPublishedVectors)
{
    QTemporaryDir dir;
    struct Vector {
        QByteArray data;
        const char* md5;
        const char* sha1;
        const char* sha256;
        const char* sha512prefix;
    };
    // For SHA-512 just the first 32 characters are listed; the length check of 128 below covers
    // the rest of its shape.
    const QList<Vector> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "cf83e1357eefb8bdf1542850d66d8007"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "ddaf35a193617abacc417349ae204131"},
    };
    for (const Vector& v : vectors) {
        const FileHashResult result = FileHashService::computeHashes(hashFixture(dir, "v", v.data));
        EXPECT_EQ(result.md5, v.md5);
        EXPECT_EQ(result.sha1, v.sha1);
        EXPECT_EQ(result.sha256, v.sha256);
        EXPECT_TRUE(result.sha512.startsWith(v.sha512prefix));
        EXPECT_EQ(result.sha512.size(), 128);
        EXPECT_EQ(result.fileSize, v.data.size());
    }
}

TEST(FileHashService, ReportsProgressPerMebibyteAndRefusesWhatCannotBeRead)
{
    QTemporaryDir dir;
    // Two full mebibytes and 5 bytes need three reads. The callback gets running totals, so it
    // sees 1048576, 2097152 and 2097157, and the last call reports exactly 1.0.
    const QString path = hashFixture(dir, "big", QByteArray((2 << 20) + 5, 'x'));
    QList<qint64> reads;
    double last = 0;
    const FileHashResult result = FileHashService::computeHashes(path, [&](double done, qint64 read, qint64 total) {
        EXPECT_EQ(total, (2 << 20) + 5);
        reads << read;
        last = done;
    });
    EXPECT_EQ(reads, QList<qint64>({1 << 20, 2 << 20, (2 << 20) + 5}));
    EXPECT_EQ(last, 1.0);
    EXPECT_EQ(result.fileSize, (2 << 20) + 5);

    // No progress for an empty file.
    bool called = false;
    FileHashService::computeHashes(hashFixture(dir, "empty", {}), [&](double, qint64, qint64) { called = true; });
    EXPECT_FALSE(called);

    EXPECT_THROW(FileHashService::computeHashes(dir.filePath("gone")), ProcessingError);
    EXPECT_THROW(FileHashService::computeHashes(dir.path()), ProcessingError) << "a folder cannot be read";
    // A FIFO nobody writes to is refused at once, not waited on for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    EXPECT_THROW(FileHashService::computeHashes(dir.filePath("pipe")), ProcessingError);
    // Cancelled before the call, so the outcome does not depend on timing. The empty braces pass
    // no progress callback.
    CancellationToken cancel;
    cancel.cancel();
    EXPECT_THROW(FileHashService::computeHashes(path, {}, cancel), OperationCancelled);
}

TEST(FileHashService, ComparisonTrimsAndIgnoresCase)
{
    FileHashResult result{"900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
                          QString(64, 'b'), QString(128, 'c'), 3};
    // White space is dropped at the ends alone: a space inside the digest or a prefix such as md5:
    // gives the default result, with no match and no algorithm.
    const QList<std::pair<QString, HashComparisonResult>> cases = {
        {"  900150983CD24FB0D6963F7D28E17F72\n", {true, HashAlgorithm::MD5}},
        {"a9993e364706816aba3e25717850c26c9cd0d89d", {true, HashAlgorithm::SHA1}},
        {QString(64, 'B'), {true, HashAlgorithm::SHA256}},
        {QString(128, 'c'), {true, HashAlgorithm::SHA512}},
        {"md5:900150983cd24fb0d6963f7d28e17f72", {}},
        {"9001 50983cd24fb0d6963f7d28e17f72", {}},
        {"   ", {}},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(FileHashService::compare(input, result), expected) << input.toStdString();
    for (HashAlgorithm algorithm : HashAlgorithms::allCases())
        EXPECT_EQ(HashAlgorithms::fromRawValue(HashAlgorithms::rawValue(algorithm)), algorithm);
    // Reading a raw value is strict about its spelling, unlike comparing digests, where case does
    // not matter.
    EXPECT_FALSE(HashAlgorithms::fromRawValue(u"sha-1"));
}
