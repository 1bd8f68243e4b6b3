#include "Features/Organization/DiskTools/DiskDuplicateFinderService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileDigest.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <vector>

namespace {

constexpr qint64 kDuplicatePrefilterAbove = 16 * 1024;
constexpr qint64 kDuplicateEdgeBytes = 4 * 1024;
constexpr qint64 kDuplicateReadChunk = 256 * 1024;

// Opens the scanned file for reading: no link followed, no wait on a FIFO or device put in its
// place, and only when it still is the same file of the same size.
FileDescriptor openScannedFile(const ScannedFileIdentity& file)
{
    FileDescriptor fd(::open(file.nativePath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return fd;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || quint64(info.st_dev) != file.device
        || quint64(info.st_ino) != file.inode || qint64(info.st_size) != file.size)
        return FileDescriptor();
    return fd;
}

bool readFully(int fd, char* buffer, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, buffer + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// XXH3 of the first and last 4 KiB, or of the whole file up to 16 KiB (as cheap to read, and
// it spares most small same-size files the full digest); nullopt when the file cannot be read
// as scanned.
std::optional<quint64> edgeDigest(const ScannedFileIdentity& file)
{
    FileDescriptor fd = openScannedFile(file);
    if (!fd.isOpen())
        return std::nullopt;
    char buffer[kDuplicatePrefilterAbove];
    if (file.size <= kDuplicatePrefilterAbove) {
        if (!readFully(fd.get(), buffer, file.size, 0))
            return std::nullopt;
        return quint64(XXH3_64bits(buffer, size_t(file.size)));
    }
    if (!readFully(fd.get(), buffer, kDuplicateEdgeBytes, 0)
        || !readFully(fd.get(), buffer + kDuplicateEdgeBytes, kDuplicateEdgeBytes, file.size - kDuplicateEdgeBytes))
        return std::nullopt;
    return quint64(XXH3_64bits(buffer, size_t(2 * kDuplicateEdgeBytes)));
}

// Digests run on a pool of their own, so they never wait behind other jobs (the scan itself runs
// on the global pool). A few threads: the machine is shared with the rest of the program.
QThreadPool* duplicateHashPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
        return p;
    }();
    return pool;
}

// Runs `work` over `items` on the digest pool, a bounded number at a time, and hands each result
// to `take` on the calling thread in the items' order, so reports stay in order and memory stays
// flat. Throws OperationCancelled once `cancel` is set, after the running work has ended.
template <typename Result, typename Work, typename Take>
void duplicateOrderedParallel(const QList<DiskFileItem>& items, Work work, Take take, const CancellationToken& cancel)
{
    const qsizetype window = qsizetype(duplicateHashPool()->maxThreadCount()) * 4;
    std::deque<QFuture<Result>> running;
    qsizetype next = 0;
    const auto drain = [&running] {
        for (QFuture<Result>& future : running)
            future.waitForFinished();
        running.clear();
    };
    while (next < items.size() || !running.empty()) {
        if (cancel.isCancelled()) {
            drain();
            throw OperationCancelled();
        }
        while (next < items.size() && qsizetype(running.size()) < window) {
            running.push_back(QtConcurrent::run(duplicateHashPool(), [work, item = items.at(next)] { return work(item); }));
            ++next;
        }
        QFuture<Result> first = std::move(running.front());
        running.pop_front();
        take(first.result());
    }
}

} // namespace

QString DiskDuplicateFinderService::computeFileHash(const ScannedFileIdentity& file)
{
    return computeFileHash(file, CancellationToken());
}

QString DiskDuplicateFinderService::computeFileHash(const ScannedFileIdentity& file, const CancellationToken& cancel)
{
    FileDescriptor fd = openScannedFile(file);
    if (!fd.isOpen())
        return {};
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    FileDigest hash(FileDigest::Algorithm::sha256);
    // One buffer per hashing thread, not one allocation per file.
    thread_local std::vector<char> buffer(kDuplicateReadChunk);
    qint64 total = 0;
    for (;;) {
        if (cancel.isCancelled())
            return {};
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;
        hash.add(QByteArrayView(buffer.data(), got));
        total += got;
    }
    // A file that grew or shrank while it was read is not the file the scan measured.
    if (total != file.size)
        return {};
    return hash.hex();
}

DuplicateScan DiskDuplicateFinderService::scanFolder(const QString& folder, const Options& options,
                                                     const Progress& progress, const CancellationToken& cancel)
{
    DuplicateScan scan;
    // Size buckets in order of size, so equal inputs give equal results.
    std::map<qint64, QList<DiskFileItem>> buckets;
    QSet<QPair<quint64, quint64>> seenFiles;
    qint64 accepted = 0;
    bool cancelled = false;
    const int error = DiskFolderWalk::walk(
        QFile::encodeName(folder), options.walk,
        [&] {
            cancelled = cancel.isCancelled();
            return cancelled;
        },
        [&](const QByteArray& path, const QByteArray& name, const struct stat& info) {
            if (qint64(info.st_size) < options.minFileSize)
                return;
            // A second name of one file is the same file, not a copy of it.
            const QPair<quint64, quint64> key{quint64(info.st_dev), quint64(info.st_ino)};
            if (seenFiles.contains(key))
                return;
            seenFiles.insert(key);
            buckets[qint64(info.st_size)].append(DiskFileItem::fromScan(path, name, info));
            ++accepted;
            if (progress && accepted % 100 == 0)
                progress(0.1, AppLocalization::formatCount(accepted, QStringLiteral("duplicate.walked.one"),
                                                           QStringLiteral("已检索 %lld 个文件…"), {accepted}));
        },
        [&](const QByteArray& path, int) { scan.unreadableFolders.append(diskDisplayPath(path)); });
    if (error)
        throw ProcessingError::unreadableFile(folder).withReason(
            AppLocalization::format(QStringLiteral("disk.folder-unreadable.format"), {folder, FileSystemError::describe(error)}));
    if (cancelled)
        throw OperationCancelled();

    QList<QList<DiskFileItem>> sameSize;
    qint64 total = 0;
    for (const auto& [size, files] : buckets)
        if (files.size() > 1) {
            sameSize.append(files);
            total += files.size();
        }
    buckets.clear();
    const double divisor = total > 0 ? double(total) : 1.0;
    qint64 processed = 0;
    auto report = [&] {
        ++processed;
        if (progress)
            progress(0.2 + 0.8 * double(processed) / divisor,
                     AppLocalization::format(QStringLiteral("正在比对特征 (%lld/%lld)…"), {processed, total}));
    };

    // Same-size files split further by their edges; a file alone in its part cannot have a copy.
    QList<QList<DiskFileItem>> parts;
    if (options.prefilter) {
        QList<DiskFileItem> candidates;
        for (const QList<DiskFileItem>& files : std::as_const(sameSize))
            candidates.append(files);
        QList<std::optional<quint64>> edges;
        edges.reserve(candidates.size());
        duplicateOrderedParallel<std::optional<quint64>>(
            candidates, [](const DiskFileItem& file) { return edgeDigest(file.identity); },
            [&](std::optional<quint64> digest) { edges.append(digest); }, cancel);
        qsizetype at = 0;
        for (const QList<DiskFileItem>& files : std::as_const(sameSize)) {
            QList<quint64> order;
            QHash<quint64, QList<DiskFileItem>> byEdge;
            for (const DiskFileItem& file : files) {
                const std::optional<quint64> digest = edges.at(at++);
                if (!digest) {
                    report();
                    continue;
                }
                if (!byEdge.contains(*digest))
                    order.append(*digest);
                byEdge[*digest].append(file);
            }
            for (quint64 digest : order) {
                if (byEdge.value(digest).size() < 2)
                    report();
                else
                    parts.append(byEdge.value(digest));
            }
        }
    } else {
        parts = sameSize;
    }
    sameSize.clear();

    // SHA-256 of every file that may still have a copy, several files at once: the digest, not
    // the reading, is what takes the time with a warm cache.
    QList<DiskFileItem> hashed;
    for (const QList<DiskFileItem>& part : std::as_const(parts))
        hashed.append(part);
    QStringList hashes;
    hashes.reserve(hashed.size());
    duplicateOrderedParallel<QString>(
        hashed, [cancel](const DiskFileItem& file) { return computeFileHash(file.identity, cancel); },
        [&](const QString& hash) {
            hashes.append(hash);
            report();
        },
        cancel);

    qsizetype at = 0;
    for (const QList<DiskFileItem>& part : std::as_const(parts)) {
        QStringList hashOrder;
        QHash<QString, QList<DiskFileItem>> byHash;
        for (const DiskFileItem& file : part) {
            const QString& hash = hashes.at(at++);
            if (hash.isEmpty())
                continue;
            if (!byHash.contains(hash))
                hashOrder.append(hash);
            byHash[hash].append(file);
        }
        for (const QString& hash : std::as_const(hashOrder)) {
            QList<DiskFileItem> equal = byHash.value(hash);
            if (equal.size() < 2)
                continue;
            std::stable_sort(equal.begin(), equal.end(), [](const DiskFileItem& a, const DiskFileItem& b) {
                return a.modificationDate < b.modificationDate;
            });
            DuplicateGroup group;
            group.hash = hash;
            group.fileSize = equal.first().size;
            group.files = equal;
            scan.groups.append(group);
        }
    }
    std::stable_sort(scan.groups.begin(), scan.groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.wastedBytes() > b.wastedBytes();
    });
    return scan;
}

DiskDuplicateFinderService::TrashReport DiskDuplicateFinderService::trashSelected(const QString& root,
                                                                                  const QList<DuplicateGroup>& groups,
                                                                                  const QSet<QString>& selectedIds,
                                                                                  const TrashMover& trash)
{
    TrashReport report;
    const QByteArray nativeRoot = QFile::encodeName(root);
    for (const DuplicateGroup& group : groups) {
        QList<DiskFileItem> targets;
        QList<DiskFileItem> keepers;
        for (const DiskFileItem& file : group.files)
            (selectedIds.contains(file.id) ? targets : keepers).append(file);
        if (targets.isEmpty())
            continue;
        QString refusal;
        if (keepers.isEmpty())
            refusal = AppLocalization::string(QStringLiteral("duplicate.skip.last-copy"));
        else if (std::none_of(keepers.cbegin(), keepers.cend(),
                              [](const DiskFileItem& kept) { return GuardedFileRemoval::stillMatches(kept.identity); }))
            refusal = AppLocalization::string(QStringLiteral("duplicate.skip.kept-changed"));
        if (!refusal.isEmpty()) {
            for (const DiskFileItem& file : targets)
                report.skipped.append({file.id, file.name, refusal});
            continue;
        }
        for (const DiskFileItem& file : targets) {
            const GuardedFileRemoval::Result result = GuardedFileRemoval::moveToTrash(nativeRoot, file.identity, trash);
            if (result.succeeded()) {
                ++report.movedCount;
                report.movedBytes += result.freedBytes;
                report.movedIds.append(file.id);
            } else if (result.outcome == GuardedFileRemoval::Outcome::trashRefused
                       || result.outcome == GuardedFileRemoval::Outcome::failed) {
                report.failed.append({file.id, file.name, result.reason});
            } else {
                report.skipped.append({file.id, file.name, result.reason});
            }
        }
    }
    return report;
}
