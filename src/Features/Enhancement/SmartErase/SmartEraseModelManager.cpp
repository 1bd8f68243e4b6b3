/*
 * Finds the erase model for a caller, either a file that is already there or one downloaded,
 * checked and installed on demand. prepareModel() answers at once when it can; otherwise the
 * caller joins m_waiting and a single download serves those who wait. Network data goes in chunks
 * to a temporary file, which a worker then hashes, loads as a trial and renames into place. A
 * round ends in finish(), which empties the list and passes one outcome to its callers. The reply,
 * the temporary file and the counters belong to the one download under way.
 */
#include "Features/Enhancement/SmartErase/SmartEraseModelManager.h"

#include "Core/Services/FileDigest.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/FutureDelivery.h"
#include "Features/Enhancement/SmartErase/InpaintingModel.h"
#include "Features/Enhancement/SmartErase/SmartEraseMask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>

namespace {

constexpr qint64 kModelChunkBytes = 65'536;
// A checksum file holds one digest; anything longer is not ours.
constexpr qint64 kMaxChecksumFileBytes = 4096;

std::exception_ptr modelManagerError(SmartEraseError::Case c)
{
    return std::make_exception_ptr(SmartEraseError(c));
}

std::optional<qint64> modelFolderFreeSpace(const QString& path)
{
    // The folder may not exist yet: ask the volume of its nearest existing parent.
    QFileInfo info(path);
    // The last test ends the climb when a path has no shorter parent, which would otherwise loop
    // for ever.
    while (!info.exists() && !info.isRoot() && info.absoluteFilePath() != info.absolutePath())
        info = QFileInfo(info.absolutePath());
    const QStorageInfo storage(info.absoluteFilePath());
    // No value means the space is unknown, which prepareModel() treats like too little.
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return storage.bytesAvailable();
}

// On the worker: the digest streamed from disk, then the loader must accept the file, then it
// replaces the installed copy in one rename and the checksum file follows.
QString verifyAndInstallModel(const QString& download, const QString& checksum, const QString& modelPath,
                              const QString& checksumPath)
{
    QFile file(download);
    if (!file.open(QIODevice::ReadOnly))
        throw SmartEraseError(SmartEraseError::Case::modelUnavailable);
    FileDigest digest(FileDigest::Algorithm::sha256);
    // Read in pieces of 1 MiB, so hashing does not need the whole model in memory.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            throw SmartEraseError(SmartEraseError::Case::modelUnavailable);
        if (n == 0)
            break;
        digest.add(QByteArrayView(buffer.constData(), n));
    }
    file.close();
    // Compared before the trial load, so a damaged download never reaches the loader.
    if (digest.hex() != checksum)
        throw SmartEraseError(SmartEraseError::Case::invalidModelChecksum);
    (void)InpaintingModelLoader::load(download); // throws modelUnavailable when it does not load
    // A folder left by an older layout cannot be renamed over; it goes first.
    if (QFileInfo(modelPath).isDir() && !QDir(modelPath).removeRecursively())
        throw SmartEraseError(SmartEraseError::Case::modelUnavailable);
    // A rename works only within one file system; the download lies in the same version folder as
    // its target for that reason.
    if (std::rename(QFile::encodeName(download).constData(), QFile::encodeName(modelPath).constData()) != 0)
        throw SmartEraseError(SmartEraseError::Case::modelUnavailable);
    // Written last, because a model counts as installed only with a matching digest beside it. If
    // the work stops between the two steps with no such digest there, the next prepareModel()
    // fetches the model again. The size comparison holds because the checksum has just matched a
    // hex digest, where characters and UTF-8 bytes are equal in number.
    QSaveFile sum(checksumPath);
    if (!sum.open(QIODevice::WriteOnly) || sum.write(checksum.toUtf8()) != checksum.size() || !sum.commit())
        throw SmartEraseError(SmartEraseError::Case::modelUnavailable);
    return modelPath;
}

} // namespace

SmartEraseModelManager::Configuration SmartEraseModelManager::Configuration::standard()
{
    Configuration configuration;
    configuration.resourceModelPath = InpaintingModelLoader::resourceModelPath();
    return configuration;
}

SmartEraseModelManager::SmartEraseModelManager(Configuration configuration, QObject* parent)
    : QObject(parent), m_config(std::move(configuration))
{
    // A digest written in capitals would otherwise never match the lower-case one computed.
    if (m_config.expectedChecksum)
        m_checksum = m_config.expectedChecksum->trimmed().toLower();
    if (m_config.modelsDirectory.isEmpty()) {
        // Without a writable location the folder stays empty, and prepareModel() then starts no
        // download.
        const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (!base.isEmpty())
            m_config.modelsDirectory = QDir(base).filePath(QStringLiteral("SmartEraseModels"));
    }
    if (!m_config.freeSpace)
        m_config.freeSpace = &modelFolderFreeSpace;
    // A manager made here is a child and goes with this object; one passed in is only used, not
    // taken over.
    m_network = m_config.network ? m_config.network : new QNetworkAccessManager(this);
}

SmartEraseModelManager::~SmartEraseModelManager()
{
    if (m_reply) {
        // abort() emits finished() at once, so the connections are cut first to keep
        // onDownloadFinished() from running during destruction.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    if (m_download) {
        m_download->close();
        m_download->remove();
    }
}

bool SmartEraseModelManager::hasRemoteModel() const
{
    // An address without a checksum does not count, since the downloaded file could not be
    // verified.
    return m_config.downloadURL.has_value() && m_config.expectedChecksum.has_value();
}

// One folder per version: "2" gives "v2", so another version neither finds nor overwrites this
// one's files.
QString SmartEraseModelManager::versionFolder() const
{
    return QDir(m_config.modelsDirectory).filePath(QStringLiteral("v") + m_config.modelVersion);
}

QString SmartEraseModelManager::installedModelPath() const
{
    return QDir(versionFolder()).filePath(QStringLiteral("SmartErase.model"));
}

QString SmartEraseModelManager::checksumPath() const
{
    return QDir(versionFolder()).filePath(QStringLiteral("checksum.txt"));
}

void SmartEraseModelManager::setProgress(double progress)
{
    // Equal values are dropped, so listeners hear only real changes, such as a single 1 when a
    // complete download is followed by finish().
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit downloadProgressChanged(progress);
}

// Compares the digest recorded at installation and does not hash the model again, which keeps the
// test quick.
bool SmartEraseModelManager::installedCopyMatches() const
{
    if (!m_config.expectedChecksum || !QFileInfo::exists(installedModelPath()))
        return false;
    QFile file(checksumPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Asks for one byte more than allowed: a file of 4096 bytes passes, while reading 4097 shows
    // that it is too long.
    const QByteArray bytes = file.read(kMaxChecksumFileBytes + 1);
    if (bytes.size() > kMaxChecksumFileBytes)
        return false;
    return QString::fromUtf8(bytes).trimmed().toLower() == m_checksum;
}

// Tries the sources in a fixed order: the resource model when no download is configured, then the
// installed copy, then a download if the caller has allowed it. In the first two cases and on
// early refusals, done runs before this method returns.
void SmartEraseModelManager::prepareModel(bool downloadAuthorized, std::function<void(const Outcome&)> done)
{
    // Holds done by reference, so it may be used only inside this call and before done is moved
    // into the waiting list.
    auto answer = [this, &done](Outcome outcome) {
        if (outcome.modelPath.size())
            setProgress(1);
        done(outcome);
    };
    if (!hasRemoteModel() && !m_config.resourceModelPath.isEmpty() && QFile::exists(m_config.resourceModelPath))
        return answer({m_config.resourceModelPath, {}});
    if (installedCopyMatches())
        return answer({installedModelPath(), {}});
    if (!hasRemoteModel() || m_config.modelsDirectory.isEmpty())
        return answer({{}, modelManagerError(SmartEraseError::Case::modelUnavailable)});
    if (!downloadAuthorized)
        return answer({{}, modelManagerError(SmartEraseError::Case::modelDownloadRequiresConfirmation)});
    // From here on failures go through finish(), because done has moved into the list and others
    // may be waiting there as well.
    m_waiting.push_back(std::move(done));
    if (m_waiting.size() > 1)
        return; // the download under way answers this call too
    const std::optional<qint64> free = m_config.freeSpace(m_config.modelsDirectory);
    if (!free || *free < m_config.requiredFreeSpace)
        return finish({{}, modelManagerError(SmartEraseError::Case::insufficientDiskSpace)});
    if (!QDir().mkpath(versionFolder()))
        return finish({{}, std::make_exception_ptr(FileSystemError::fromErrno(errno, versionFolder()))});
    startDownload();
}

void SmartEraseModelManager::finish(const Outcome& outcome)
{
    if (!outcome.modelPath.isEmpty())
        setProgress(1);
    // The list is emptied before the callbacks run, so one that asks for the model again joins a
    // new round and does not alter the list being walked.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& done : waiting)
        done(outcome);
}

void SmartEraseModelManager::startDownload()
{
    // The random part of the name keeps this file clear of any left by an interrupted download, as
    // it is later opened with NewOnly.
    const QString path = QDir(versionFolder())
                             .filePath(QStringLiteral("SmartErase-download-%1.model")
                                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    m_download = std::make_unique<QFile>(path);
    // The file is made only once the server has answered with success (see onReadyRead).
    m_written = 0;
    m_expectedLength = 0;
    m_failed = false;
    QNetworkRequest request(*m_config.downloadURL);
    // Bypasses any cache, so a retry after a bad checksum does not get the same stored bytes
    // again.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &SmartEraseModelManager::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &SmartEraseModelManager::onDownloadFinished);
}

// Runs for each arrival of data and once more from onDownloadFinished(). The status is tested
// before the file is opened, so the body of a 404 answer is never written as a model.
void SmartEraseModelManager::onReadyRead()
{
    if (m_failed || !m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        failDownload(modelManagerError(SmartEraseError::Case::modelUnavailable));
        return;
    }
    if (!m_download->isOpen()) {
        if (!m_download->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            failDownload(modelManagerError(SmartEraseError::Case::modelUnavailable));
            return;
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // Zero stands for an unknown length; it turns off both the progress reports and the length
        // check at the end.
        m_expectedLength = length.isValid() ? length.toLongLong() : 0;
    }
    QByteArray chunk(kModelChunkBytes, Qt::Uninitialized);
    while (m_reply->bytesAvailable() > 0) {
        const qint64 n = m_reply->read(chunk.data(), chunk.size());
        if (n <= 0)
            break;
        // Flushing after each piece makes a full disk show up here and not first at the final
        // close.
        if (m_download->write(chunk.constData(), n) != n || !m_download->flush()) {
            failDownload(modelManagerError(SmartEraseError::Case::modelUnavailable));
            return;
        }
        m_written += n;
    }
    // With 25 of 100 bytes written this reports 0.25; the limit of 1 covers a body longer than
    // announced.
    if (m_expectedLength > 0)
        setProgress(std::min(double(m_written) / double(m_expectedLength), 1.0));
}

void SmartEraseModelManager::failDownload(std::exception_ptr error)
{
    // Set before anything else, so that handlers still to come return at their first test.
    m_failed = true;
    if (m_reply) {
        // Disconnected before abort(), whose finished() signal would lead back into this class.
        // The reply is deleted later because this may be running inside one of its own signals.
        m_reply->disconnect(this);
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_download) {
        m_download->close();
        m_download->remove();
        m_download.reset();
    }
    finish({{}, std::move(error)});
}

void SmartEraseModelManager::onDownloadFinished()
{
    if (m_failed || !m_reply)
        return;
    // Takes what is still buffered. For an empty body it is also the first call, the one that
    // checks the status and creates the file.
    onReadyRead();
    // That last read may itself have failed, in which case the callers have already been answered.
    if (m_failed)
        return;
    const bool complete = m_reply->error() == QNetworkReply::NoError
                          // A body shorter than the length the server announced is a broken download.
                          && (m_expectedLength <= 0 || m_written == m_expectedLength) && m_download->isOpen();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!complete || status < 200 || status > 299) {
        failDownload(modelManagerError(SmartEraseError::Case::modelUnavailable));
        return;
    }
    m_reply->deleteLater();
    m_reply.clear();
    // Closed before the worker opens the same path, so that it reads the complete file.
    m_download->close();
    const QString download = m_download->fileName();
    m_download.reset();
    // The worker gets copies of the checksum and paths and uses no member. The waiting list stays
    // filled meanwhile, so a call arriving during the check joins it and starts no second
    // download.
    deliverResult(
        QtConcurrent::run([download, checksum = m_checksum, model = installedModelPath(), sum = checksumPath()] {
            Outcome outcome;
            try {
                outcome.modelPath = verifyAndInstallModel(download, checksum, model, sum);
            } catch (const SmartEraseError&) {
                // Keeps its own case, so a wrong checksum is told apart from a model that cannot
                // be used; other exceptions become modelUnavailable.
                outcome.error = std::current_exception();
            } catch (const std::exception&) {
                outcome.error = modelManagerError(SmartEraseError::Case::modelUnavailable);
            }
            // After a successful install the rename has already moved the file and this finds
            // nothing; after a failure it removes the rejected download.
            QFile::remove(download);
            return outcome;
        }),
        this, [this](const Outcome& outcome) { finish(outcome); });
}
