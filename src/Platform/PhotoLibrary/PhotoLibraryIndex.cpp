#include "Platform/PhotoLibrary/PhotoLibraryIndex.h"

#include "Platform/PhotoLibrary/PhotoFileMetadata.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>
#include <QtConcurrent/QtConcurrentMap>
#include <QtDebug>

#include <algorithm>
#include <sys/stat.h>
#include <limits>
#include <optional>

namespace {

// Version 1 had no self_portrait, content_id, paired_still_path or needs_read and listed no
// Live Photo movies of their own; version 2 added those. Version 3 records where each date came
// from, whether the file decodes, and each row's sequence number. Version 4 tells "decodes" by
// the pixels, no longer by the header alone. An upgrade adds the missing columns in place and
// re-reads every row.
constexpr int kSchemaVersion = 4;

struct AddedColumn {
    const char* name;
    const char* declaration;
};

const AddedColumn kAddedColumns[] = {
    {"self_portrait", "INTEGER NOT NULL DEFAULT 0"},
    {"content_id", "TEXT NOT NULL DEFAULT ''"},
    // A Live Photo's movie has a row of its own (so it is not read again at every refresh)
    // that names its still; only rows without one are listed.
    {"paired_still_path", "TEXT NOT NULL DEFAULT ''"},
    // Set for rows whose facts predate the current schema: the next refresh reads them again.
    {"needs_read", "INTEGER NOT NULL DEFAULT 0"},
    {"date_source", "TEXT NOT NULL DEFAULT 'fileTime'"},
    // Rows of files that do not decode stay (so they are not read again until they change)
    // but are not listed.
    {"decodable", "INTEGER NOT NULL DEFAULT 1"},
    // 0 until the next refresh numbers the row (see PhotoLibraryAsset::sequence).
    {"sequence", "INTEGER NOT NULL DEFAULT 0"},
};

// Each file's device, inode and time in nanoseconds (see PhotoLibraryAsset::identity), added to
// an index of any version without reading a row again: 0 until the next refresh's walk, which
// records them from the file's status alone.
const AddedColumn kIdentityColumns[] = {
    {"device", "INTEGER NOT NULL DEFAULT 0"},
    {"inode", "INTEGER NOT NULL DEFAULT 0"},
    {"modified_ns", "INTEGER NOT NULL DEFAULT 0"},
};

// A new index numbers its rows from a random point below 2^48: far apart from the numbers of
// an index it replaces (the settings that keep scan progress may outlive the index), and
// exact in the doubles of stored JSON, which hold every integer up to 2^53.
qint64 firstSequence()
{
    return qint64(QRandomGenerator::system()->bounded(quint64(1) << 32, quint64(1) << 48));
}

// Key under which a still and its movie meet: same folder, same base name.
QString pairKey(const QString& relativePath)
{
    const int dot = relativePath.lastIndexOf(u'.');
    return (dot > relativePath.lastIndexOf(u'/') ? relativePath.left(dot) : relativePath).toCaseFolded();
}

QString folderOf(const QString& relativePath)
{
    const int slash = relativePath.lastIndexOf(u'/');
    return slash < 0 ? QString() : relativePath.left(slash);
}

// Every image and video below the library folder, in name order within each folder. Hidden
// entries and the Recently Deleted folder (the library's own bookkeeping) are not part of the
// library; symlinks are not followed, so a link cannot lead outside it or into a loop.
QList<QFileInfo> libraryFiles(const QString& libraryFolder)
{
    QList<QFileInfo> files;
    QStringList folders{libraryFolder};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeFirst();
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QStringList subfolders;
        for (const QFileInfo& entry : entries) {
            if (entry.isSymLink())
                continue;
            if (entry.isDir()) {
                if (folder != libraryFolder || entry.fileName() != PhotoLibraryRecentlyDeleted::folderName())
                    subfolders.append(entry.filePath());
            } else if (PhotoLibraryIndex::isIndexedFileName(entry.fileName())) {
                files.append(entry);
            }
        }
        folders = subfolders + folders;
    }
    return files;
}

struct StoredRow {
    QString id;
    qint64 byteSize = 0;
    qint64 modifiedMs = 0;
    bool needsRead = false;
    QString contentId;
    QString pairedPath;
    QString pairedStillPath;
    bool decodable = true;
    qint64 sequence = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;

    bool listed() const { return decodable && pairedStillPath.isEmpty(); }
};

// One file found by a refresh.
struct FoundFile {
    QString relativePath;
    QString absolutePath;
    qint64 byteSize = 0;
    qint64 modifiedMs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    bool image = true;
    const StoredRow* stored = nullptr;      // none for a new file
    std::optional<PhotoFileMetadata> facts; // read by this refresh
    QString contentId;
    QString pairedPath;      // a still's movie
    QString pairedStillPath; // a movie's still

    bool decodable() const { return facts ? facts->decodable : stored->decodable; }
    bool listed() const { return decodable() && pairedStillPath.isEmpty(); }
    // Read because the file is new or changed, not only because its row predates the schema:
    // another file put in its place with the same size and time counts as changed.
    bool isNewOrChanged() const
    {
        return !stored || stored->byteSize != byteSize || stored->modifiedMs != modifiedMs
               || (stored->inode != 0 && (stored->inode != inode || stored->device != device));
    }
    bool identityChanged() const
    {
        return stored->device != device || stored->inode != inode || stored->modifiedNs != modifiedNs;
    }
};

// Pairs each still of one folder with at most one movie, and each movie with at most one still:
// first by content identifier, then, for the rest, by base name unless both carry different
// content identifiers (then they are two separate captures). A file that does not decode pairs
// with nothing: a broken movie would make a still a Live Photo that cannot play, and a broken
// still would hide a good movie.
void pairLivePhotos(QList<FoundFile>& files, const QList<int>& folder)
{
    QHash<QString, int> movieByContentId;
    QHash<QString, int> movieByName;
    for (const int i : folder) {
        if (files[i].image || !files[i].decodable())
            continue;
        if (!files[i].contentId.isEmpty() && !movieByContentId.contains(files[i].contentId.toCaseFolded()))
            movieByContentId.insert(files[i].contentId.toCaseFolded(), i);
        if (!movieByName.contains(pairKey(files[i].relativePath)))
            movieByName.insert(pairKey(files[i].relativePath), i);
    }
    const auto pair = [&files](int still, int movie) {
        files[still].pairedPath = files[movie].relativePath;
        files[movie].pairedStillPath = files[still].relativePath;
    };
    for (const int i : folder) {
        if (!files[i].image || files[i].contentId.isEmpty() || !files[i].decodable())
            continue;
        const int movie = movieByContentId.value(files[i].contentId.toCaseFolded(), -1);
        if (movie >= 0 && files[movie].pairedStillPath.isEmpty())
            pair(i, movie);
    }
    for (const int i : folder) {
        if (!files[i].image || !files[i].pairedPath.isEmpty() || !files[i].decodable())
            continue;
        const int movie = movieByName.value(pairKey(files[i].relativePath), -1);
        if (movie < 0 || !files[movie].pairedStillPath.isEmpty())
            continue;
        const QString& stillId = files[i].contentId;
        const QString& movieId = files[movie].contentId;
        if (stillId.isEmpty() || movieId.isEmpty() || stillId.compare(movieId, Qt::CaseInsensitive) == 0)
            pair(i, movie);
    }
}

const char* const kAssetSelect =
    "SELECT a.id, a.relative_path, a.kind, a.created_ms, a.pixel_width, a.pixel_height, a.byte_size, a.duration, "
    "a.burst_id, a.screenshot, a.screen_recording, a.paired_path, a.self_portrait, a.modified_ms, "
    "COALESCE(m.byte_size, 0), a.date_source, a.sequence, a.device, a.inode, a.modified_ns, "
    "COALESCE(m.device, 0), COALESCE(m.inode, 0), COALESCE(m.modified_ns, 0) "
    "FROM asset a LEFT JOIN asset m ON a.paired_path <> '' AND m.relative_path = a.paired_path "
    "WHERE a.paired_still_path = '' AND a.decodable = 1";

PhotoLibraryAsset assetFromQuery(const QSqlQuery& query)
{
    PhotoLibraryAsset asset;
    asset.id = query.value(0).toString();
    asset.relativePath = query.value(1).toString();
    asset.kind = PhotoMediaKinds::fromRawValue(query.value(2).toString()).value_or(PhotoMediaKind::photo);
    if (!query.value(3).isNull())
        asset.creationDate = QDateTime::fromMSecsSinceEpoch(query.value(3).toLongLong());
    asset.pixelWidth = query.value(4).toInt();
    asset.pixelHeight = query.value(5).toInt();
    asset.byteSize = query.value(6).toLongLong();
    if (!query.value(7).isNull())
        asset.durationSeconds = query.value(7).toDouble();
    asset.burstId = query.value(8).toString();
    asset.isScreenshot = query.value(9).toBool();
    asset.isScreenRecording = query.value(10).toBool();
    asset.pairedMovieRelativePath = query.value(11).toString();
    asset.isSelfPortrait = query.value(12).toBool();
    asset.modifiedMs = query.value(13).toLongLong();
    asset.pairedMovieByteSize = asset.pairedMovieRelativePath.isEmpty() ? 0 : query.value(14).toLongLong();
    asset.dateSource = PhotoDateSources::fromRawValue(query.value(15).toString()).value_or(PhotoDateSource::fileTime);
    asset.sequence = query.value(16).toLongLong();
    // Rows whose identity no refresh has recorded yet stay unrecorded, and so match nothing.
    const auto identity = [](const QString& path, qint64 size, const QVariant& device, const QVariant& inode,
                             const QVariant& modifiedNs) {
        ScannedFileIdentity seen;
        if (inode.toULongLong() == 0)
            return seen;
        seen.nativePath = QFile::encodeName(path);
        seen.kind = ScannedFileIdentity::Kind::file;
        seen.device = device.toULongLong();
        seen.inode = inode.toULongLong();
        seen.size = size;
        seen.modifiedNs = modifiedNs.toLongLong();
        return seen;
    };
    asset.identity = identity(asset.relativePath, asset.byteSize, query.value(17), query.value(18), query.value(19));
    if (!asset.pairedMovieRelativePath.isEmpty())
        asset.pairedMovieIdentity = identity(asset.pairedMovieRelativePath, asset.pairedMovieByteSize, query.value(20),
                                             query.value(21), query.value(22));
    return asset;
}

QVariant nullable(const QVariant& value, bool present)
{
    return present ? value : QVariant();
}

// Text columns are NOT NULL; the SQL driver would bind a null QString as NULL.
QString notNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

bool exec(QSqlQuery& query, const QString& statement = QString())
{
    if (statement.isEmpty() ? query.exec() : query.exec(statement))
        return true;
    qWarning() << "Photo library index:" << query.lastError().text();
    return false;
}

// The next unused sequence number: the stored counter, never below one past the highest number
// in use (a damaged counter must not hand out a number twice); a new index starts at random.
std::optional<qint64> storedNextSequence(const QSqlDatabase& db)
{
    constexpr qint64 kLargest = qint64(1) << 53;
    QSqlQuery query(db);
    if (!exec(query, QStringLiteral("SELECT MAX(sequence) FROM asset")) || !query.next())
        return std::nullopt;
    const qint64 highest = query.value(0).toLongLong();
    if (!exec(query, QStringLiteral("SELECT value FROM meta WHERE key = 'next_sequence'")))
        return std::nullopt;
    bool ok = false;
    const qint64 counter = query.next() ? query.value(0).toString().toLongLong(&ok) : 0;
    qint64 next = ok && counter > 0 && counter < kLargest ? counter : firstSequence();
    if (highest >= next && highest < kLargest - 1)
        next = highest + 1;
    return next;
}

} // namespace

QString PhotoLibraryIndex::defaultDatabasePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("photo-library.sqlite"));
}

bool PhotoLibraryIndex::isIndexedFileName(const QString& fileName)
{
    return PhotoFileMetadata::isImageFileName(fileName) || PhotoFileMetadata::isVideoFileName(fileName);
}

PhotoLibraryIndex::PhotoLibraryIndex(const QString& databasePath, const QString& libraryFolder)
    : m_libraryFolder(QDir::cleanPath(
        QDir(libraryFolder.isEmpty() ? PhotoLibrarySaver::libraryFolder() : libraryFolder).absolutePath()))
{
    static QAtomicInt counter;
    m_connectionName = QStringLiteral("tolvane-photo-library-%1").arg(counter.fetchAndAddRelaxed(1));
    if (!QDir().mkpath(QFileInfo(databasePath).absolutePath())) {
        qWarning() << "Photo library index: cannot create the folder of" << databasePath;
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(databasePath);
    if (!db.open()) {
        qWarning() << "Photo library index:" << db.lastError().text();
        return;
    }
    if (!db.transaction())
        return;
    if (!openSchema()) {
        db.rollback();
        return;
    }
    m_open = db.commit();
}

bool PhotoLibraryIndex::openSchema()
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!exec(query, QStringLiteral("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"))
        || !exec(query, QStringLiteral("CREATE TABLE IF NOT EXISTS asset ("
                                       "id TEXT PRIMARY KEY,"
                                       "relative_path TEXT NOT NULL UNIQUE,"
                                       "kind TEXT NOT NULL,"
                                       "byte_size INTEGER NOT NULL,"
                                       "modified_ms INTEGER NOT NULL,"
                                       "created_ms INTEGER,"
                                       "pixel_width INTEGER NOT NULL DEFAULT 0,"
                                       "pixel_height INTEGER NOT NULL DEFAULT 0,"
                                       "duration REAL,"
                                       "burst_id TEXT NOT NULL DEFAULT '',"
                                       "screenshot INTEGER NOT NULL DEFAULT 0,"
                                       "screen_recording INTEGER NOT NULL DEFAULT 0,"
                                       "paired_path TEXT NOT NULL DEFAULT '')")))
        return false;

    // An older index keeps its rows, and so its ids: the new columns are added and every row
    // is read again by the next refresh.
    if (!exec(query, QStringLiteral("PRAGMA user_version")) || !query.next())
        return false;
    const int version = query.value(0).toInt();
    if (version < kSchemaVersion) {
        QSet<QString> columns;
        if (!exec(query, QStringLiteral("PRAGMA table_info(asset)")))
            return false;
        while (query.next())
            columns.insert(query.value(1).toString());
        for (const AddedColumn& column : kAddedColumns) {
            if (columns.contains(QLatin1String(column.name)))
                continue;
            if (!exec(query, QStringLiteral("ALTER TABLE asset ADD COLUMN %1 %2")
                                 .arg(QLatin1String(column.name), QLatin1String(column.declaration))))
                return false;
        }
        if (!exec(query, QStringLiteral("UPDATE asset SET needs_read = 1"))
            || !exec(query, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion)))
            return false;
    }
    {
        QSet<QString> columns;
        if (!exec(query, QStringLiteral("PRAGMA table_info(asset)")))
            return false;
        while (query.next())
            columns.insert(query.value(1).toString());
        for (const AddedColumn& column : kIdentityColumns) {
            if (!columns.contains(QLatin1String(column.name))
                && !exec(query, QStringLiteral("ALTER TABLE asset ADD COLUMN %1 %2")
                                    .arg(QLatin1String(column.name), QLatin1String(column.declaration))))
                return false;
        }
    }

    // Rows are relative to one folder; when the user picks another library they mean nothing.
    QString storedFolder;
    if (!exec(query, QStringLiteral("SELECT value FROM meta WHERE key = 'library_folder'")))
        return false;
    if (query.next())
        storedFolder = query.value(0).toString();
    if (storedFolder != m_libraryFolder) {
        if (!exec(query, QStringLiteral("DELETE FROM asset")))
            return false;
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('library_folder', ?)"));
        query.addBindValue(m_libraryFolder);
        if (!exec(query))
            return false;
    }
    return true;
}

PhotoLibraryIndex::~PhotoLibraryIndex()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString PhotoLibraryIndex::resolve(const QString& libraryFolder, const QString& relativePath)
{
    // Stored paths come from our own walk, but a damaged or edited database must still not
    // lead outside the library.
    const QString cleaned = QDir::cleanPath(relativePath);
    if (relativePath.isEmpty() || QDir::isAbsolutePath(cleaned) || cleaned == u".." || cleaned.startsWith(u"../"))
        return {};
    return libraryFolder + u'/' + cleaned;
}

PhotoLibraryRefreshResult PhotoLibraryIndex::refresh()
{
    PhotoLibraryRefreshResult result;
    if (!m_open || !QFileInfo(m_libraryFolder).isDir())
        return result;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);

    QHash<QString, StoredRow> stored;
    {
        QSqlQuery query(db);
        if (!exec(query, QStringLiteral("SELECT relative_path, id, byte_size, modified_ms, needs_read, content_id, "
                                        "paired_path, paired_still_path, decodable, sequence, device, inode, "
                                        "modified_ns FROM asset")))
            return result;
        while (query.next())
            stored.insert(query.value(0).toString(),
                          {query.value(1).toString(), query.value(2).toLongLong(), query.value(3).toLongLong(),
                           query.value(4).toBool(), query.value(5).toString(), query.value(6).toString(),
                           query.value(7).toString(), query.value(8).toBool(), query.value(9).toLongLong(),
                           query.value(10).toULongLong(), query.value(11).toULongLong(), query.value(12).toLongLong()});
    }

    const QDir root(m_libraryFolder);
    QList<FoundFile> files;
    QHash<QString, QList<int>> filesByFolder;
    QStringList pathsToRead;
    QList<int> indicesToRead;
    for (const QFileInfo& info : libraryFiles(m_libraryFolder)) {
        FoundFile file;
        file.relativePath = root.relativeFilePath(info.filePath());
        file.absolutePath = info.filePath();
        struct stat seen {};
        // Gone or replaced by something else than a file since the folder was listed.
        if (::lstat(QFile::encodeName(file.absolutePath).constData(), &seen) != 0 || !S_ISREG(seen.st_mode))
            continue;
        file.byteSize = qint64(seen.st_size);
        file.modifiedMs = qint64(seen.st_mtim.tv_sec) * 1000 + seen.st_mtim.tv_nsec / 1000000;
        file.device = quint64(seen.st_dev);
        file.inode = quint64(seen.st_ino);
        file.modifiedNs = qint64(seen.st_mtim.tv_sec) * 1000000000 + seen.st_mtim.tv_nsec;
        file.image = PhotoFileMetadata::isImageFileName(file.relativePath);
        const auto existing = stored.constFind(file.relativePath);
        if (existing != stored.constEnd()) {
            file.stored = &existing.value();
            file.contentId = existing->contentId;
        }
        if (!file.stored || file.stored->needsRead || file.isNewOrChanged()) {
            pathsToRead.append(file.absolutePath);
            indicesToRead.append(int(files.size()));
            if (m_readObserver)
                m_readObserver(file.absolutePath);
        }
        filesByFolder[folderOf(file.relativePath)].append(int(files.size()));
        files.append(std::move(file));
    }

    // Reading is most of a refresh's time and touches only the file itself: done in parallel.
    const QList<PhotoFileMetadata> facts =
        QtConcurrent::blockingMapped<QList<PhotoFileMetadata>>(pathsToRead, &PhotoFileMetadata::read);
    for (qsizetype i = 0; i < indicesToRead.size(); ++i) {
        FoundFile& file = files[indicesToRead[i]];
        file.facts = facts[i];
        file.contentId = facts[i].contentIdentifier;
    }
    for (const QList<int>& folder : std::as_const(filesByFolder))
        pairLivePhotos(files, folder);
    QHash<QString, int> indexByPath;
    for (qsizetype i = 0; i < files.size(); ++i)
        indexByPath.insert(files[i].relativePath, int(i));

    if (!db.transaction())
        return result;
    const auto fail = [&db] {
        db.rollback();
        return PhotoLibraryRefreshResult();
    };
    // A file joining the listing (new, changed, or no longer hidden behind a still) gets a new
    // number, so a scan that resumes sees it as not yet scanned. The files of one refresh are
    // numbered oldest first, so a scan that walks newest first keeps its progress in few ranges.
    const std::optional<qint64> firstUnused = storedNextSequence(db);
    if (!firstUnused)
        return fail();
    QList<qint64> sequences(files.size(), 0);
    QList<qsizetype> numbered;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const FoundFile& file = files[i];
        sequences[i] = file.stored ? file.stored->sequence : 0;
        if (sequences[i] <= 0 || file.isNewOrChanged() || (file.listed() && !(file.stored && file.stored->listed())))
            numbered.append(i);
    }
    const auto createdMs = [&files](qsizetype i) {
        const FoundFile& file = files[i];
        return file.facts && file.facts->creationDate.isValid() ? file.facts->creationDate.toMSecsSinceEpoch()
                                                                : std::numeric_limits<qint64>::max();
    };
    std::stable_sort(numbered.begin(), numbered.end(),
                     [&](qsizetype a, qsizetype b) { return createdMs(a) < createdMs(b); });
    qint64 nextSequence = *firstUnused;
    for (const qsizetype i : std::as_const(numbered))
        sequences[i] = nextSequence++;

    for (qsizetype i = 0; i < files.size(); ++i) {
        const FoundFile& file = files[i];
        const bool listed = file.listed();
        const bool wasListed = file.stored && file.stored->listed();
        const qint64 sequence = sequences[i];

        QSqlQuery query(db);
        if (file.facts) {
            const PhotoFileMetadata& f = *file.facts;
            query.prepare(QStringLiteral(
                "INSERT OR REPLACE INTO asset (id, relative_path, kind, byte_size, modified_ms, created_ms, "
                "pixel_width, pixel_height, duration, burst_id, screenshot, screen_recording, paired_path, "
                "self_portrait, content_id, paired_still_path, date_source, decodable, sequence, device, inode, "
                "modified_ns, needs_read) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"));
            query.addBindValue(file.stored ? file.stored->id : QUuid::createUuid().toString(QUuid::WithoutBraces));
            query.addBindValue(file.relativePath);
            query.addBindValue(PhotoMediaKinds::rawValue(f.kind));
            query.addBindValue(file.byteSize);
            query.addBindValue(file.modifiedMs);
            query.addBindValue(nullable(f.creationDate.toMSecsSinceEpoch(), f.creationDate.isValid()));
            query.addBindValue(f.pixelWidth);
            query.addBindValue(f.pixelHeight);
            query.addBindValue(nullable(f.durationSeconds.value_or(0.0), f.durationSeconds.has_value()));
            query.addBindValue(notNull(f.burstId));
            query.addBindValue(f.isScreenshot);
            query.addBindValue(f.isScreenRecording);
            query.addBindValue(notNull(file.pairedPath));
            query.addBindValue(f.isSelfPortrait);
            query.addBindValue(notNull(f.contentIdentifier));
            query.addBindValue(notNull(file.pairedStillPath));
            query.addBindValue(PhotoDateSources::rawValue(f.dateSource));
            query.addBindValue(f.decodable);
            query.addBindValue(sequence);
            query.addBindValue(qint64(file.device));
            query.addBindValue(qint64(file.inode));
            query.addBindValue(file.modifiedNs);
            if (!exec(query))
                return fail();
        } else if (file.stored->pairedPath != file.pairedPath || file.stored->pairedStillPath != file.pairedStillPath
                   || file.stored->sequence != sequence || file.identityChanged()) {
            query.prepare(QStringLiteral("UPDATE asset SET paired_path = ?, paired_still_path = ?, sequence = ?, "
                                         "device = ?, inode = ?, modified_ns = ? WHERE id = ?"));
            query.addBindValue(notNull(file.pairedPath));
            query.addBindValue(notNull(file.pairedStillPath));
            query.addBindValue(sequence);
            query.addBindValue(qint64(file.device));
            query.addBindValue(qint64(file.inode));
            query.addBindValue(file.modifiedNs);
            query.addBindValue(file.stored->id);
            if (!exec(query))
                return fail();
        }

        // Counted as the list of assets sees it: a movie that joins a still leaves the list,
        // one that loses its still joins it, and so do files that stop or start decoding.
        if (listed && !wasListed) {
            ++result.added;
        } else if (!listed && wasListed) {
            ++result.removed;
        } else if (listed) {
            const int movie = file.pairedPath.isEmpty() ? -1 : indexByPath.value(file.pairedPath, -1);
            const bool changed = file.facts || file.stored->pairedPath != file.pairedPath
                                 || (movie >= 0 && files[movie].facts.has_value());
            ++(changed ? result.updated : result.unchanged);
        }
    }

    for (auto row = stored.constBegin(); row != stored.constEnd(); ++row) {
        if (indexByPath.contains(row.key()))
            continue;
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM asset WHERE id = ?"));
        query.addBindValue(row->id);
        if (!exec(query))
            return fail();
        if (row->listed())
            ++result.removed;
    }
    if (nextSequence != *firstUnused) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('next_sequence', ?)"));
        query.addBindValue(QString::number(nextSequence));
        if (!exec(query))
            return fail();
    }
    if (!db.commit()) {
        qWarning() << "Photo library index:" << db.lastError().text();
        return fail();
    }
    result.success = true;
    return result;
}

QList<PhotoLibraryAsset> PhotoLibraryIndex::assets() const
{
    QList<PhotoLibraryAsset> list;
    if (!m_open)
        return list;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!exec(query, QStringLiteral("%1 ORDER BY a.created_ms IS NULL, a.created_ms DESC, a.relative_path")
                         .arg(QLatin1String(kAssetSelect))))
        return list;
    while (query.next())
        list.append(assetFromQuery(query));
    return list;
}

std::optional<PhotoLibraryAsset> PhotoLibraryIndex::asset(const QString& id) const
{
    const QList<PhotoLibraryAsset> found = assets(QStringList{id});
    return found.isEmpty() ? std::nullopt : std::optional<PhotoLibraryAsset>(found.first());
}

QList<PhotoLibraryAsset> PhotoLibraryIndex::assets(const QStringList& ids) const
{
    QList<PhotoLibraryAsset> list;
    if (!m_open || ids.isEmpty())
        return list;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.prepare(QStringLiteral("%1 AND a.id = ?").arg(QLatin1String(kAssetSelect))))
        return list;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        query.bindValue(0, id);
        if (exec(query) && query.next())
            list.append(assetFromQuery(query));
    }
    return list;
}

bool PhotoLibraryIndex::giveId(const QString& relativePath, const QString& id)
{
    if (!m_open || id.isEmpty())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT relative_path FROM asset WHERE id = ?"));
    query.addBindValue(id);
    if (!exec(query))
        return false;
    if (query.next())
        return query.value(0).toString() == relativePath;
    query.prepare(QStringLiteral("UPDATE asset SET id = ? WHERE relative_path = ?"));
    query.addBindValue(id);
    query.addBindValue(relativePath);
    return exec(query) && query.numRowsAffected() == 1;
}

QString PhotoLibraryIndex::filePath(const QString& id) const
{
    const std::optional<PhotoLibraryAsset> found = asset(id);
    return found ? absolute(found->relativePath) : QString();
}

QString PhotoLibraryIndex::pairedMoviePath(const QString& id) const
{
    const std::optional<PhotoLibraryAsset> found = asset(id);
    return found && !found->pairedMovieRelativePath.isEmpty() ? absolute(found->pairedMovieRelativePath) : QString();
}
