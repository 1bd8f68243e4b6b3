#include "Platform/PhotoLibrary/PhotoLibraryIndex.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/MediaInfo.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"
#include "Shared/ProcessingResultKind.h"

#include <QAtomicInt>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

namespace {

const QSet<QString>& imageSuffixes()
{
    static const QSet<QString> suffixes{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("gif"),
                                        QStringLiteral("webp"), QStringLiteral("tiff")};
    return suffixes;
}

const QSet<QString>& videoSuffixes()
{
    static const QSet<QString> suffixes{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    return suffixes;
}

bool isImageName(const QString& name) { return imageSuffixes().contains(QFileInfo(name).suffix().toLower()); }
bool isVideoName(const QString& name) { return videoSuffixes().contains(QFileInfo(name).suffix().toLower()); }

bool startsWithAny(const QString& name, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (name.startsWith(QString::fromUtf8(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

QString burstIdOf(const QString& baseName)
{
    static const QRegularExpression burst(QStringLiteral("_BURST([0-9A-Za-z]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = burst.match(baseName);
    if (!match.hasMatch())
        return {};
    // Cameras put the burst's own number after the marker; without one the shared prefix
    // is what ties the shots together.
    const QString tag = match.captured(1);
    return tag.isEmpty() ? baseName.left(match.capturedStart()) : tag;
}

// Key under which a still and its movie meet: same folder, same base name.
QString pairKey(const QString& relativePath)
{
    const int dot = relativePath.lastIndexOf(u'.');
    return (dot > relativePath.lastIndexOf(u'/') ? relativePath.left(dot) : relativePath).toCaseFolded();
}

QDateTime exifDate(const QString& text)
{
    // EXIF stores local time without a zone, "YYYY:MM:DD HH:MM:SS".
    QDateTime date = QDateTime::fromString(text.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return date.isValid() ? date : QDateTime();
}

struct FileFacts {
    PhotoMediaKind kind = PhotoMediaKind::photo;
    QDateTime creationDate;
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::optional<double> durationSeconds;
};

FileFacts readFacts(const QString& path, const QFileInfo& info)
{
    FileFacts facts;
    if (isVideoName(path)) {
        facts.kind = PhotoMediaKind::video;
        facts.durationSeconds = MediaInfo::durationSeconds(path);
        facts.creationDate = info.lastModified();
        return facts;
    }
    try {
        const std::optional<ImageResultSummary> summary = ImageResultSummary::read(path);
        if (!summary)
            return facts; // not an image we can read: no size and no date rather than a guess
        facts.pixelWidth = summary->pixelWidth;
        facts.pixelHeight = summary->pixelHeight;
        if (const std::optional<ImageMetadata> metadata = ImageFileRenderer::metadataWithoutOrientation(path))
            facts.creationDate = exifDate(metadata->value(QStringLiteral("Exif.Photo.DateTimeOriginal")));
    } catch (...) {
        // A damaged file must not stop the refresh of the rest of the library.
    }
    if (!facts.creationDate.isValid() && facts.pixelWidth > 0)
        facts.creationDate = info.lastModified();
    return facts;
}

struct StoredRow {
    QString id;
    qint64 byteSize = 0;
    qint64 modifiedMs = 0;
    QString pairedPath;
};

const char* const kAssetColumns = "id, relative_path, kind, created_ms, pixel_width, pixel_height, byte_size, "
                                  "duration, burst_id, screenshot, screen_recording, paired_path";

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
    return asset;
}

QVariant nullable(const QVariant& value, bool present) { return present ? value : QVariant(); }

} // namespace

QString PhotoLibraryIndex::defaultDatabasePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("photo-library.sqlite"));
}

bool PhotoLibraryIndex::isIndexedFileName(const QString& fileName)
{
    return isImageName(fileName) || isVideoName(fileName);
}

PhotoLibraryIndex::PhotoLibraryIndex(const QString& databasePath, const QString& libraryFolder)
    : m_libraryFolder(QDir::cleanPath(QDir(libraryFolder.isEmpty() ? PhotoLibrarySaver::libraryFolder()
                                                                    : libraryFolder)
                                          .absolutePath()))
{
    static QAtomicInt counter;
    m_connectionName = QStringLiteral("tolvane-photo-library-%1").arg(counter.fetchAndAddRelaxed(1));
    if (!QDir().mkpath(QFileInfo(databasePath).absolutePath()))
        return;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(databasePath);
    if (!db.open())
        return;
    QSqlQuery query(db);
    const bool created =
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"))
        && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS asset ("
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
                                     "paired_path TEXT NOT NULL DEFAULT '')"));
    if (!created)
        return;
    // Rows are relative to one folder; when the user picks another library they mean nothing.
    QString storedFolder;
    if (query.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'library_folder'")) && query.next())
        storedFolder = query.value(0).toString();
    if (storedFolder != m_libraryFolder) {
        if (!query.exec(QStringLiteral("DELETE FROM asset")))
            return;
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('library_folder', ?)"));
        query.addBindValue(m_libraryFolder);
        if (!query.exec())
            return;
    }
    m_open = true;
}

PhotoLibraryIndex::~PhotoLibraryIndex()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString PhotoLibraryIndex::absolute(const QString& relativePath) const
{
    // Stored paths come from our own walk, but a damaged or edited database must still not
    // lead outside the library.
    const QString cleaned = QDir::cleanPath(relativePath);
    if (cleaned.isEmpty() || QDir::isAbsolutePath(cleaned) || cleaned == u".." || cleaned.startsWith(u"../"))
        return {};
    return m_libraryFolder + u'/' + cleaned;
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
        if (!query.exec(QStringLiteral("SELECT relative_path, id, byte_size, modified_ms, paired_path FROM asset")))
            return result;
        while (query.next())
            stored.insert(query.value(0).toString(), {query.value(1).toString(), query.value(2).toLongLong(),
                                                      query.value(3).toLongLong(), query.value(4).toString()});
    }

    // Hidden entries (the library's own bookkeeping folders among them) are not part of it.
    QList<QFileInfo> files;
    const QDir root(m_libraryFolder);
    QDirIterator it(m_libraryFolder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (isIndexedFileName(info.fileName()) && !info.isSymLink())
            files.append(info);
    }

    // A still and a movie sharing a base name are one Live Photo: the movie rides with the still.
    QHash<QString, QString> movieByKey;
    QSet<QString> stillKeys;
    for (const QFileInfo& info : files) {
        const QString relative = root.relativeFilePath(info.filePath());
        if (isImageName(relative))
            stillKeys.insert(pairKey(relative));
        else
            movieByKey.insert(pairKey(relative), relative);
    }

    if (!db.transaction())
        return result;
    QSet<QString> seen;
    for (const QFileInfo& info : files) {
        const QString relative = root.relativeFilePath(info.filePath());
        const QString key = pairKey(relative);
        const bool image = isImageName(relative);
        if (!image && stillKeys.contains(key))
            continue;
        const QString paired = image ? movieByKey.value(key) : QString();
        seen.insert(relative);

        const qint64 size = info.size();
        const qint64 modifiedMs = info.lastModified().toMSecsSinceEpoch();
        const auto existing = stored.constFind(relative);
        QSqlQuery query(db);
        if (existing != stored.constEnd() && existing->byteSize == size && existing->modifiedMs == modifiedMs) {
            ++result.unchanged;
            if (existing->pairedPath != paired) {
                query.prepare(QStringLiteral("UPDATE asset SET paired_path = ? WHERE id = ?"));
                query.addBindValue(paired);
                query.addBindValue(existing->id);
                if (!query.exec()) {
                    db.rollback();
                    return {};
                }
            }
            continue;
        }

        if (m_readObserver)
            m_readObserver(info.filePath());
        const FileFacts facts = readFacts(info.filePath(), info);
        const QString baseName = info.completeBaseName();
        const bool isNew = existing == stored.constEnd();
        const QString id = isNew ? QUuid::createUuid().toString(QUuid::WithoutBraces) : existing->id;
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO asset (id, relative_path, kind, byte_size, "
                                     "modified_ms, created_ms, pixel_width, pixel_height, duration, burst_id, "
                                     "screenshot, screen_recording, paired_path) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        query.addBindValue(id);
        query.addBindValue(relative);
        query.addBindValue(PhotoMediaKinds::rawValue(facts.kind));
        query.addBindValue(size);
        query.addBindValue(modifiedMs);
        query.addBindValue(nullable(facts.creationDate.toMSecsSinceEpoch(), facts.creationDate.isValid()));
        query.addBindValue(facts.pixelWidth);
        query.addBindValue(facts.pixelHeight);
        query.addBindValue(nullable(facts.durationSeconds.value_or(0.0), facts.durationSeconds.has_value()));
        query.addBindValue(burstIdOf(baseName));
        query.addBindValue(image && startsWithAny(baseName, {"Screenshot", "Screen Shot", "截屏", "屏幕截图"}));
        query.addBindValue(!image && startsWithAny(baseName, {"Screencast", "Screen Recording"}));
        query.addBindValue(paired);
        if (!query.exec()) {
            db.rollback();
            return {};
        }
        ++(isNew ? result.added : result.updated);
    }

    for (auto row = stored.constBegin(); row != stored.constEnd(); ++row) {
        if (seen.contains(row.key()))
            continue;
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM asset WHERE id = ?"));
        query.addBindValue(row->id);
        if (!query.exec()) {
            db.rollback();
            return {};
        }
        ++result.removed;
    }
    if (!db.commit())
        return {};
    result.success = true;
    return result;
}

QList<PhotoLibraryAsset> PhotoLibraryIndex::assets() const
{
    QList<PhotoLibraryAsset> list;
    if (!m_open)
        return list;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("SELECT %1 FROM asset ORDER BY created_ms IS NULL, created_ms DESC, relative_path")
                        .arg(QLatin1String(kAssetColumns))))
        return list;
    while (query.next())
        list.append(assetFromQuery(query));
    return list;
}

std::optional<PhotoLibraryAsset> PhotoLibraryIndex::asset(const QString& id) const
{
    if (!m_open)
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("SELECT %1 FROM asset WHERE id = ?").arg(QLatin1String(kAssetColumns)));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return assetFromQuery(query);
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
