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
#include <cstring>
#include <deque>
#include <numeric>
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

// Reads up to `length` bytes; fewer only at the end of the file; -1 on an error.
qint64 readScannedChunk(int fd, char* buffer, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::read(fd, buffer + done, size_t(length - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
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

// What the walk keeps of a file of a size seen before: the bytes of its path and what lstat
// said. The record the screen shows is made only for files that end up in a group.
struct WalkedDuplicateFile {
    QByteArray path;
    qsizetype nameAt = 0;
    struct stat info {};
    ScannedFileIdentity identity() const { return ScannedFileIdentity::fromStat(path, info); }
    qint64 modifiedMs() const { return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000; }
    DiskFileItem item() const { return DiskFileItem::fromScan(path, path.mid(nameAt), info); }
};

// Runs `work` over `items` on the digest pool and hands each result to `take` on the calling
// thread in the items' order, so reports stay in order. Items go out in runs of about
// `batchBytes` (by `weight`), so thousands of small files cost few hand-overs, and only a few
// runs are out at once, so memory stays flat. Throws OperationCancelled once `cancel` is set,
// after the running work has ended.
template <typename Result, typename Item, typename Weight, typename Work, typename Take>
void duplicateOrderedParallel(const QList<Item>& items, Weight weight, qint64 batchBytes, Work work, Take take,
                              const CancellationToken& cancel)
{
    const qsizetype window = qsizetype(duplicateHashPool()->maxThreadCount()) * 3;
    std::deque<QFuture<QList<Result>>> running;
    qsizetype next = 0;
    const auto drain = [&running] {
        for (QFuture<QList<Result>>& future : running)
            future.waitForFinished();
        running.clear();
    };
    while (next < items.size() || !running.empty()) {
        if (cancel.isCancelled()) {
            drain();
            throw OperationCancelled();
        }
        while (next < items.size() && qsizetype(running.size()) < window) {
            qsizetype end = next;
            for (qint64 bytes = 0; end < items.size() && bytes < batchBytes && end - next < 256; ++end)
                bytes += weight(items.at(end));
            running.push_back(QtConcurrent::run(duplicateHashPool(), [work, batch = items.mid(next, end - next)] {
                QList<Result> results;
                results.reserve(batch.size());
                for (const Item& item : batch)
                    results.append(work(item));
                return results;
            }));
            next = end;
        }
        QFuture<QList<Result>> first = std::move(running.front());
        running.pop_front();
        for (const Result& result : first.result())
            take(result);
    }
    // Work that saw the cancel midway handed back nothing whole.
    cancel.throwIfCancelled();
}

} // namespace

QString DiskDuplicateFinderService::computeFileHash(const ScannedFileIdentity& file)
{
    return computeFileHash(file, CancellationToken());
}

QString DiskDuplicateFinderService::computeFileHash(const ScannedFileIdentity& file, const CancellationToken& cancel)
{
    return digestEqualFiles({file}, cancel).value(0);
}

QStringList DiskDuplicateFinderService::digestEqualFiles(const QList<ScannedFileIdentity>& files,
                                                         const CancellationToken& cancel)
{
    QStringList digests(files.size());
    // Rounds: the first file still open leads, the others are compared with it chunk by chunk.
    QList<qsizetype> pending(files.size());
    std::iota(pending.begin(), pending.end(), 0);
    // One buffer pair per digesting thread, not one allocation per file.
    thread_local std::vector<char> leadChunk(kDuplicateReadChunk);
    thread_local std::vector<char> otherChunk(kDuplicateReadChunk);
    while (!pending.isEmpty() && !cancel.isCancelled()) {
        const qsizetype lead = pending.takeFirst();
        FileDescriptor leadFile = openScannedFile(files.at(lead));
        if (!leadFile.isOpen())
            continue;
        ::posix_fadvise(leadFile.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        // The followers of this round (a bounded number open at once); the rest wait.
        struct Follower {
            qsizetype index;
            FileDescriptor file;
        };
        std::vector<Follower> followers;
        QList<qsizetype> later;
        for (const qsizetype index : std::as_const(pending)) {
            if (followers.size() >= 32) {
                later.append(index);
                continue;
            }
            FileDescriptor file = openScannedFile(files.at(index));
            if (file.isOpen()) {
                ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
                followers.push_back({index, std::move(file)});
            }
        }
        FileDigest hash(FileDigest::Algorithm::sha256);
        qint64 total = 0;
        bool leadFailed = false;
        for (;;) {
            if (cancel.isCancelled())
                return {};
            const qint64 got = readScannedChunk(leadFile.get(), leadChunk.data(), qint64(leadChunk.size()));
            if (got < 0) {
                leadFailed = true;
                break;
            }
            if (got == 0)
                break;
            hash.add(QByteArrayView(leadChunk.data(), got));
            total += got;
            // A follower whose bytes differ, or that cannot be read, leaves this round for the next.
            for (auto it = followers.begin(); it != followers.end();) {
                const qint64 other = readScannedChunk(it->file.get(), otherChunk.data(), got);
                if (other != got || std::memcmp(otherChunk.data(), leadChunk.data(), size_t(got)) != 0) {
                    later.append(it->index);
                    it = followers.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // A follower that goes on past the lead's end grew since the scan: it is not a copy.
        for (auto it = followers.begin(); it != followers.end();) {
            char extra = 0;
            if (!leadFailed && readScannedChunk(it->file.get(), &extra, 1) != 0) {
                later.append(it->index);
                it = followers.erase(it);
            } else {
                ++it;
            }
        }
        // A file that grew or shrank while it was read is not the file the scan measured.
        if (!leadFailed && total == files.at(lead).size) {
            const QString digest = hash.hex();
            digests[lead] = digest;
            // Byte for byte the same as the lead, so the same SHA-256.
            for (const Follower& follower : followers)
                digests[follower.index] = digest;
        } else {
            for (const Follower& follower : followers)
                later.append(follower.index);
        }
        std::sort(later.begin(), later.end());
        pending = later;
    }
    if (cancel.isCancelled())
        return {};
    return digests;
}

DuplicateScan DiskDuplicateFinderService::scanFolder(const QString& folder, const Options& options,
                                                     const Progress& progress, const CancellationToken& cancel)
{
    DuplicateScan scan;
    // Size buckets in order of size, so equal inputs give equal results.
    std::map<qint64, QList<WalkedDuplicateFile>> buckets;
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
            buckets[qint64(info.st_size)].append({path, path.size() - name.size(), info});
            ++accepted;
            if (progress && accepted % 100 == 0)
                progress(0.1, AppLocalization::formatCount(accepted, QStringLiteral("duplicate.walked.one"),
                                                           QStringLiteral("已检索 %lld 个文件…"), {accepted}));
        },
        [&](const QByteArray& path, int) { scan.unreadableFolders.append(diskDisplayPath(path)); });
    if (error)
        throw ProcessingError::unreadableFile(folder).withReason(AppLocalization::format(
            QStringLiteral("disk.folder-unreadable.format"), {folder, FileSystemError::describe(error)}));
    if (cancelled)
        throw OperationCancelled();

    QList<QList<WalkedDuplicateFile>> sameSize;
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
    QList<QList<WalkedDuplicateFile>> parts;
    if (options.prefilter) {
        QList<WalkedDuplicateFile> candidates;
        for (const QList<WalkedDuplicateFile>& files : std::as_const(sameSize))
            candidates.append(files);
        QList<std::optional<quint64>> edges;
        edges.reserve(candidates.size());
        duplicateOrderedParallel<std::optional<quint64>>(
            candidates, [](const WalkedDuplicateFile&) { return 2 * kDuplicateEdgeBytes; }, 1 << 20,
            [](const WalkedDuplicateFile& file) { return edgeDigest(file.identity()); },
            [&](std::optional<quint64> digest) { edges.append(digest); }, cancel);
        qsizetype at = 0;
        for (const QList<WalkedDuplicateFile>& files : std::as_const(sameSize)) {
            QList<quint64> order;
            QHash<quint64, QList<WalkedDuplicateFile>> byEdge;
            for (const WalkedDuplicateFile& file : files) {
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

    // SHA-256 settles every part, several parts at once: in each part the first file is digested
    // and the others compared with it byte for byte as they are read, so copies cost a read and
    // a comparison, not another digest. The digest, not the reading, is what takes the time.
    QList<QStringList> partDigests;
    partDigests.reserve(parts.size());
    duplicateOrderedParallel<QStringList>(
        parts, [](const QList<WalkedDuplicateFile>& part) { return qint64(part.first().info.st_size) * part.size(); },
        4 << 20,
        [cancel](const QList<WalkedDuplicateFile>& part) {
            QList<ScannedFileIdentity> identities;
            for (const WalkedDuplicateFile& file : part)
                identities.append(file.identity());
            return digestEqualFiles(identities, cancel);
        },
        [&](const QStringList& digests) {
            partDigests.append(digests);
            for (qsizetype i = 0; i < digests.size(); ++i)
                report();
        },
        cancel);

    for (qsizetype p = 0; p < parts.size(); ++p) {
        const QList<WalkedDuplicateFile>& part = parts.at(p);
        const QStringList& digests = partDigests.at(p);
        QStringList hashOrder;
        QHash<QString, QList<WalkedDuplicateFile>> byHash;
        for (qsizetype i = 0; i < part.size(); ++i) {
            const QString& hash = digests.value(i);
            if (hash.isEmpty())
                continue;
            if (!byHash.contains(hash))
                hashOrder.append(hash);
            byHash[hash].append(part.at(i));
        }
        for (const QString& hash : std::as_const(hashOrder)) {
            QList<WalkedDuplicateFile> equal = byHash.value(hash);
            if (equal.size() < 2)
                continue;
            std::stable_sort(equal.begin(), equal.end(),
                             [](const WalkedDuplicateFile& a, const WalkedDuplicateFile& b) {
                                 return a.modifiedMs() < b.modifiedMs();
                             });
            DuplicateGroup group;
            group.hash = hash;
            for (const WalkedDuplicateFile& file : std::as_const(equal))
                group.files.append(file.item());
            group.fileSize = group.files.first().size;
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
