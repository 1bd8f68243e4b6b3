#include "Features/Conversion/FileHashService.h"

#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype hashChunkBytes = 1 << 20;

} // namespace

QString HashAlgorithms::rawValue(HashAlgorithm algorithm)
{
    switch (algorithm) {
    case HashAlgorithm::MD5:
        return QStringLiteral("MD5");
    case HashAlgorithm::SHA1:
        return QStringLiteral("SHA-1");
    case HashAlgorithm::SHA256:
        return QStringLiteral("SHA-256");
    case HashAlgorithm::SHA512:
        return QStringLiteral("SHA-512");
    }
    return {};
}

std::optional<HashAlgorithm> HashAlgorithms::fromRawValue(QStringView raw)
{
    for (HashAlgorithm algorithm : allCases())
        if (rawValue(algorithm) == raw)
            return algorithm;
    return std::nullopt;
}

const QList<HashAlgorithm>& HashAlgorithms::allCases()
{
    static const QList<HashAlgorithm> cases = {HashAlgorithm::MD5, HashAlgorithm::SHA1, HashAlgorithm::SHA256,
                                               HashAlgorithm::SHA512};
    return cases;
}

FileHashResult FileHashService::computeHashes(const QString& path, const Progress& onProgress,
                                              const CancellationToken& cancel)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (::stat(encoded.constData(), &info) != 0 && errno == ENOENT)
        throw ProcessingError::unreadableFile(path);
    const FileDescriptor file(::open(encoded.constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen())
        throw FileSystemError::fromErrno(errno, path);
    const qint64 expected = ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) ? qint64(info.st_size) : 0;
    // Reading once from the start to the end: tell the kernel so it reads ahead further.
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    QCryptographicHash sha512(QCryptographicHash::Sha512);
    QByteArray buffer(hashChunkBytes, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        cancel.throwIfCancelled();
        const ssize_t read = ::read(file.get(), buffer.data(), size_t(buffer.size()));
        if (read < 0) {
            if (errno == EINTR)
                continue;
            throw FileSystemError::fromErrno(errno, path);
        }
        if (read == 0)
            break;
        total += read;
        const QByteArrayView chunk(buffer.constData(), read);
        md5.addData(chunk);
        sha1.addData(chunk);
        sha256.addData(chunk);
        sha512.addData(chunk);
        if (onProgress && expected >= 1)
            onProgress(qMin(double(total) / double(expected), 1.0), total, expected);
    }
    return {QString::fromLatin1(md5.result().toHex()), QString::fromLatin1(sha1.result().toHex()),
            QString::fromLatin1(sha256.result().toHex()), QString::fromLatin1(sha512.result().toHex()), total};
}

HashComparisonResult FileHashService::compare(const QString& input, const FileHashResult& result)
{
    const QString wanted = input.trimmed().toLower();
    if (wanted.isEmpty())
        return {};
    const QList<std::pair<HashAlgorithm, QString>> digests = {{HashAlgorithm::MD5, result.md5},
                                                              {HashAlgorithm::SHA1, result.sha1},
                                                              {HashAlgorithm::SHA256, result.sha256},
                                                              {HashAlgorithm::SHA512, result.sha512}};
    for (const auto& [algorithm, digest] : digests)
        if (wanted == digest.toLower())
            return {true, algorithm};
    return {};
}
