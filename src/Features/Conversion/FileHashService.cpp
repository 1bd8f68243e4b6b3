/*
 * Computes four digests of a file in one pass and compares pasted text with them. computeHashes
 * alternates two buffers: while three digests of the current chunk run on a private pool, the
 * calling thread reads the next chunk and then adds the current one to the first digest. The pool
 * tasks are awaited before the buffers swap roles, so a buffer is never refilled while a digest
 * still reads it. A failed read is held back until then too.
 */
#include "Features/Conversion/FileHashService.h"

#include "Core/Services/FileDigest.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/SteadyFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr qsizetype hashChunkBytes = 1 << 20;

// Digest work of its own, so that chunks never wait behind other jobs of the shared pool.
QThreadPool* hashDigestPool()
{
    // Created on first use and never deleted, so no destructor has to wait for threads at exit.
    // One pass queues three tasks per chunk, so six threads serve two overlapping passes, such as
    // a cancelled one and its successor.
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
    // Held to the size and time it had when opened: a file cut or rewritten meanwhile would give
    // the digest of neither version.
    SteadyFileReader file(nativePath, shownName);
    const qint64 expected = file.size();
    // A single read may return fewer bytes than asked for, so this loops until the buffer is full
    // or a read gives 0. Only the last chunk can therefore be short, and a length of 0 means the
    // end.
    const auto readChunk = [&](QByteArray& buffer) -> qsizetype {
        qsizetype filled = 0;
        while (filled < buffer.size()) {
            const qint64 got = file.read(buffer.data() + filled, buffer.size() - filled);
            if (got == 0)
                break;
            filled += qsizetype(got);
        }
        return filled;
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
    // A file of 2.5 MiB takes three rounds of 1, 1 and 0.5 MiB, reporting 0.4, 0.8 and 1.0. An
    // empty file skips the loop and yields the digests of no input with a size of 0.
    while (lengths[current] > 0) {
        cancel.throwIfCancelled();
        // The view does not own its bytes: the buffer must stay untouched until the digests below
        // have finished.
        const QByteArrayView chunk(buffers[current].constData(), lengths[current]);
        QList<QFuture<void>> running;
        // Starts at 1 because digest 0 runs on this thread. Each digest gets one task per chunk,
        // and waiting every round keeps its chunks in file order.
        for (size_t i = 1; i < digests.size(); ++i)
            running.append(
                QtConcurrent::run(hashDigestPool(), [digest = digests[i].get(), chunk] { digest->add(chunk); }));
        const int next = 1 - current;
        std::exception_ptr readFailure;
        try {
            lengths[next] = readChunk(buffers[next]);
        } catch (...) {
            // Leaving at once would destroy the buffers and digests while pool tasks still use
            // them, so the exception waits until those are done.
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
    // Blank text is no match; otherwise it would equal the empty digests of a default result.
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
