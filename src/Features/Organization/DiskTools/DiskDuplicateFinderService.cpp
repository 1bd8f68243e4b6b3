#include "Features/Organization/DiskTools/DiskDuplicateFinderService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileDigest.h"
#include "Core/Services/ProcessingError.h"

#include <QFile>
#include <QHash>
#include <QMap>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

namespace {

constexpr qint64 kDuplicatePrefilterAbove = 16 * 1024;
constexpr qint64 kDuplicateEdgeBytes = 4 * 1024;
constexpr qint64 kDuplicateReadChunk = 64 * 1024;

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

} // namespace

QString DiskDuplicateFinderService::computeFileHash(const ScannedFileIdentity& file)
{
    FileDescriptor fd = openScannedFile(file);
    if (!fd.isOpen())
        return {};
    FileDigest hash(FileDigest::Algorithm::sha256);
    // One buffer per scanning thread, not one allocation per file.
    thread_local std::vector<char> buffer(kDuplicateReadChunk);
    qint64 total = 0;
    for (;;) {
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

QList<DuplicateGroup> DiskDuplicateFinderService::scanFolder(const QString& folder, const Options& options,
                                                            const Progress& progress, const CancellationToken& cancel)
{
    // Size buckets in order of first appearance, so equal inputs give equal results.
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
                progress(0.1, AppLocalization::format(QStringLiteral("已检索 %lld 个文件…"), {accepted}));
        });
    if (error)
        throw ProcessingError::unreadableFile(folder);
    if (cancelled)
        throw OperationCancelled();

    qint64 total = 0;
    for (const auto& [size, files] : buckets)
        if (files.size() > 1)
            total += files.size();
    const double divisor = total > 0 ? double(total) : 1.0;
    qint64 processed = 0;
    auto report = [&] {
        ++processed;
        if (progress)
            progress(0.2 + 0.8 * double(processed) / divisor,
                     AppLocalization::format(QStringLiteral("正在比对特征 (%lld/%lld)…"), {processed, total}));
    };

    QList<DuplicateGroup> groups;
    for (const auto& [size, files] : buckets) {
        if (files.size() < 2)
            continue;
        // Same-size files split further by their edges; a file alone in its part cannot have a copy.
        QList<QList<DiskFileItem>> parts;
        if (options.prefilter) {
            QList<quint64> order;
            QHash<quint64, QList<DiskFileItem>> byEdge;
            for (const DiskFileItem& file : files) {
                cancel.throwIfCancelled();
                const std::optional<quint64> digest = edgeDigest(file.identity);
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
        } else {
            parts.append(files);
        }

        for (const QList<DiskFileItem>& part : parts) {
            QStringList hashOrder;
            QHash<QString, QList<DiskFileItem>> byHash;
            for (const DiskFileItem& file : part) {
                cancel.throwIfCancelled();
                const QString hash = computeFileHash(file.identity);
                if (!hash.isEmpty()) {
                    if (!byHash.contains(hash))
                        hashOrder.append(hash);
                    byHash[hash].append(file);
                }
                report();
            }
            for (const QString& hash : hashOrder) {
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
                groups.append(group);
            }
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.wastedBytes() > b.wastedBytes();
    });
    return groups;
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
                report.movedBytes += file.size;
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
