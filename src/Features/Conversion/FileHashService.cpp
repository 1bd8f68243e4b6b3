#include "Features/Conversion/FileHashService.h"

#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileDigest.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/RegularFileInput.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype hashChunkBytes = 1 << 20;

// Digest work of its own, so that chunks never wait behind other jobs of the shared pool.
QThreadPool* hashDigestPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(6);
        return p;
    }();
    return pool;
}

} // namespace

FileHashResult FileHashService::computeHashes(const QString& path, const Progress& onProgress,
                                              const CancellationToken& cancel)
{
    return computeHashes(QFile::encodeName(path), QFileInfo(path).fileName(), onProgress, cancel);
}

FileHashResult FileHashService::computeHashes(const QByteArray& nativePath, const QString& shownName,
                                              const Progress& onProgress, const CancellationToken& cancel)
{
    const QString path = QFile::decodeName(nativePath);
    struct stat info {};
    const FileDescriptor file = RegularFileInput::open(nativePath, shownName, &info);
    const qint64 expected = qint64(info.st_size);
    // Reading once from the start to the end: tell the kernel so it reads ahead further.
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const auto readChunk = [&](QByteArray& buffer) -> qsizetype {
        for (;;) {
            const ssize_t read = ::read(file.get(), buffer.data(), size_t(buffer.size()));
            if (read >= 0)
                return qsizetype(read);
            if (errno != EINTR)
                throw FileSystemError::fromErrno(errno, path);
        }
    };
    // The four digests of a chunk run side by side while the next chunk is read, so the pass
    // takes about as long as the slowest digest, or the read, whichever is longer.
    std::vector<std::unique_ptr<FileDigest>> digests;
    for (const FileDigest::Algorithm algorithm : {FileDigest::Algorithm::md5, FileDigest::Algorithm::sha1,
                                                  FileDigest::Algorithm::sha256, FileDigest::Algorithm::sha512})
        digests.push_back(std::make_unique<FileDigest>(algorithm));
    QByteArray buffers[2] = {QByteArray(hashChunkBytes, Qt::Uninitialized),
                             QByteArray(hashChunkBytes, Qt::Uninitialized)};
    qsizetype lengths[2] = {0, 0};
    int current = 0;
    lengths[current] = readChunk(buffers[current]);
    qint64 total = 0;
    while (lengths[current] > 0) {
        cancel.throwIfCancelled();
        const QByteArrayView chunk(buffers[current].constData(), lengths[current]);
        QList<QFuture<void>> running;
        for (size_t i = 1; i < digests.size(); ++i)
            running.append(
                QtConcurrent::run(hashDigestPool(), [digest = digests[i].get(), chunk] { digest->add(chunk); }));
        const int next = 1 - current;
        std::exception_ptr readFailure;
        try {
            lengths[next] = readChunk(buffers[next]);
        } catch (...) {
            readFailure = std::current_exception();
        }
        digests[0]->add(chunk);
        for (QFuture<void>& digest : running)
            digest.waitForFinished();
        if (readFailure)
            std::rethrow_exception(readFailure);
        total += lengths[current];
        if (onProgress && expected >= 1)
            onProgress(qMin(double(total) / double(expected), 1.0), total, expected);
        current = next;
    }
    return {digests[0]->hex(), digests[1]->hex(), digests[2]->hex(), digests[3]->hex(), total};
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
