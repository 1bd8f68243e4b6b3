#include "Features/Conversion/LocalTransfer/LocalTransferConnection.h"

#include "Features/Conversion/LocalTransfer/LocalTransferAnswers.h"
#include "Features/Conversion/LocalTransfer/LocalTransferNames.h"
#include "Features/Conversion/LocalTransfer/LocalTransferPage.h"
#include "Features/Conversion/LocalTransfer/LocalTransferServer.h"
#include "Shared/ByteCountFormatter.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

LocalTransferConnection::LocalTransferConnection(QTcpSocket* socket, LocalTransferServer* server)
    : QObject(server), m_server(server), m_socket(socket), m_headerDeadline(new QTimer(this)), m_idle(new QTimer(this)),
      m_reader(server->access())
{
    // The listener may go before this connection ends.
    m_socket->setParent(this);
    // Reads stay within one chunk: a fast sender waits in its own buffers, not in ours.
    m_socket->setReadBufferSize(kChunkBytes);
    m_headerDeadline->setSingleShot(true);
    m_idle->setSingleShot(true);
    connect(m_headerDeadline, &QTimer::timeout, this, &LocalTransferConnection::headerDeadlinePassed);
    connect(m_idle, &QTimer::timeout, this, &LocalTransferConnection::idle);
    connect(m_socket, &QTcpSocket::readyRead, this, &LocalTransferConnection::readAvailable);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &LocalTransferConnection::written);
    connect(m_socket, &QTcpSocket::disconnected, this, &LocalTransferConnection::finish);
    m_headerDeadline->start(server->limits().headerDeadlineMs);
    m_idle->start(server->limits().idleTimeoutMs);
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &LocalTransferConnection::readAvailable);
}

LocalTransferConnection::~LocalTransferConnection()
{
    removeStaging();
    if (m_downloadFd >= 0)
        ::close(m_downloadFd);
    if (m_reserved > 0)
        m_server->releaseUpload(m_reserved, m_stored);
    releaseSlot();
    m_socket->disconnect(this);
    m_socket->abort();
}

void LocalTransferConnection::readAvailable()
{
    // A lingering connection gets its fixed moment, however much more the client sends.
    if (m_phase != Phase::lingering)
        m_idle->start();
    while (!m_closing && m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(kChunkBytes);
        if (chunk.isEmpty())
            break;
        switch (m_phase) {
        case Phase::head:
            decide(m_reader.feed(chunk, false));
            break;
        case Phase::body:
            receiveBody(chunk);
            break;
        case Phase::download:
        case Phase::answering:
        case Phase::lingering:
            m_inputLeft = true; // the request is decided: what else comes is dropped
            break;
        }
    }
}

void LocalTransferConnection::written()
{
    if (m_phase == Phase::lingering)
        return;
    m_idle->start();
    if (m_phase == Phase::download)
        pumpDownload();
    else if (m_phase == Phase::answering && m_socket->bytesToWrite() == 0)
        endAfterAnswer();
}

void LocalTransferConnection::headerDeadlinePassed()
{
    if (m_phase == Phase::head)
        deleteLater();
}

void LocalTransferConnection::idle()
{
    deleteLater();
}

void LocalTransferConnection::finish()
{
    // The peer went: a half-sent upload cannot be answered; its staging file goes with us.
    m_closing = true;
    deleteLater();
}

void LocalTransferConnection::decide(const LocalTransferRequestReader::Decision& decision)
{
    using Outcome = LocalTransferRequestReader::Outcome;
    if (decision.outcome != Outcome::needMore)
        m_headerDeadline->stop();
    switch (decision.outcome) {
    case Outcome::needMore:
        return;
    case Outcome::page:
        sendPage();
        return;
    case Outcome::download:
        startDownload(decision.target);
        return;
    case Outcome::notFound:
        answer(LocalTransferAnswers::notFound());
        return;
    case Outcome::upload:
        startUpload(decision);
        return;
    case Outcome::badRequest:
        answer(LocalTransferAnswers::badRequest());
        return;
    case Outcome::forbidden:
        answer(LocalTransferAnswers::forbidden());
        return;
    }
}

void LocalTransferConnection::sendPage()
{
    QList<LocalTransferPage::Item> items;
    if (const auto entries = m_server->shareBox().entries()) {
        for (const DirectoryHandle::Entry& entry : *entries) {
            // Regular files only: no folders, no links (wherever they lead), nothing hidden.
            if (entry.kind != DirectoryHandle::Kind::file || !LocalTransferNames::isAcceptable(entry.name))
                continue;
            // A name that is not UTF-8 cannot be told to the browser and asked back byte for byte:
            // list only files that are found again under the name the page would show.
            if (!m_server->shareBox().entry(entry.name))
                continue;
            items.append({entry.name, ByteCountFormatter::fileString(entry.size)});
        }
    }
    const QString base = u'/' + QString::fromLatin1(m_server->access().token) + u'/';
    answer(LocalTransferAnswers::page(LocalTransferPage::html(items, base)));
}

void LocalTransferConnection::startDownload(const QByteArray& target)
{
    const std::optional<QString> name = LocalTransferNames::downloadName(target);
    if (!name || !LocalTransferNames::isAcceptable(*name)) {
        answer(LocalTransferAnswers::notFound());
        return;
    }
    // Opened without following a link and checked on the open file, so nothing swapped in
    // after the name was checked is served; a FIFO or device is never read.
    const QByteArray native = QFile::encodeName(*name);
    const int fd = ::openat(m_server->shareBox().descriptor(), native.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        answer(LocalTransferAnswers::notFound());
        return;
    }
    m_downloadFd = fd;
    m_downloadRemaining = info.st_size;
    m_phase = Phase::download;
    m_socket->write(LocalTransferAnswers::downloadHead(*name, info.st_size));
    pumpDownload();
}

void LocalTransferConnection::pumpDownload()
{
    // A few chunks stay queued so the socket never waits for a read; each new read waits for
    // the socket to take what is queued, so memory stays at the window whatever the file's size.
    while (m_downloadRemaining > 0 && m_socket->bytesToWrite() < kDownloadWindow) {
        QByteArray chunk(qsizetype(std::min(kChunkBytes, m_downloadRemaining)), Qt::Uninitialized);
        ssize_t got;
        do {
            got = ::read(m_downloadFd, chunk.data(), size_t(chunk.size()));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            // The file shrank or cannot be read: the client sees a short body.
            m_phase = Phase::lingering;
            deleteLater();
            return;
        }
        chunk.truncate(got);
        m_downloadRemaining -= got;
        m_socket->write(chunk);
    }
    if (m_downloadRemaining == 0 && m_socket->bytesToWrite() == 0) {
        ::close(m_downloadFd);
        m_downloadFd = -1;
        m_phase = Phase::answering;
        endAfterAnswer();
    }
}

void LocalTransferConnection::startUpload(const LocalTransferRequestReader::Decision& decision)
{
    // Until the whole body is read, an answer leaves bytes on their way.
    m_inputLeft = decision.contentLength > decision.body.size();
    if (decision.body.size() > decision.contentLength) {
        answer(LocalTransferAnswers::badRequest());
        return;
    }
    const std::optional<QByteArray> boundary = LocalTransferUploadParser::boundaryOf(decision.contentType);
    if (!boundary) {
        answer(LocalTransferAnswers::badRequest());
        return;
    }
    if (!m_server->reserveUpload(decision.contentLength)) {
        answer(LocalTransferAnswers::tooLarge());
        return;
    }
    m_reserved = decision.contentLength;
    m_upload.emplace(*boundary, decision.contentLength);
    m_bodyRemaining = decision.contentLength;
    m_phase = Phase::body;
    if (m_upload->state() == LocalTransferUploadParser::State::refused) {
        answer(LocalTransferAnswers::badRequest());
        return;
    }
    receiveBody(decision.body);
}

void LocalTransferConnection::receiveBody(QByteArrayView chunk)
{
    if (chunk.size() > m_bodyRemaining) {
        answer(LocalTransferAnswers::badRequest());
        return;
    }
    m_bodyRemaining -= chunk.size();
    const LocalTransferUploadParser::Step step = m_upload->feed(chunk);
    if (m_upload->state() == LocalTransferUploadParser::State::refused) {
        answer(LocalTransferAnswers::badRequest());
        return;
    }
    if (step.headerReady) {
        if (!LocalTransferNames::isAcceptable(m_upload->fileName())) {
            answer(LocalTransferAnswers::badRequest());
            return;
        }
        m_stagingName = QStringLiteral(".upload-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QByteArray native = QFile::encodeName(m_stagingName);
        m_stagingFd = ::openat(m_server->shareBox().descriptor(), native.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_stagingFd < 0) {
            m_stagingName.clear();
            answer(LocalTransferAnswers::internalError());
            return;
        }
    }
    if (!writeToStaging(step.fileBytes) || !writeToStaging(step.moreFileBytes)) {
        answer(LocalTransferAnswers::internalError());
        return;
    }
    if (m_upload->state() == LocalTransferUploadParser::State::complete)
        finishUpload();
}

bool LocalTransferConnection::writeToStaging(QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(m_stagingFd, data, size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false; // a full disk (ENOSPC) ends up here
        data += done;
        left -= done;
    }
    return true;
}

void LocalTransferConnection::finishUpload()
{
    m_inputLeft = false;
    const int fd = m_stagingFd;
    m_stagingFd = -1;
    if (::close(fd) != 0) {
        answer(LocalTransferAnswers::internalError());
        return;
    }
    const LocalTransferNames::Placed placed =
        LocalTransferNames::moveToFreeName(m_server->shareBox(), m_stagingName, m_upload->fileName());
    if (placed.error != 0) {
        answer(LocalTransferAnswers::internalError());
        return;
    }
    m_stagingName.clear();
    m_stored = true;
    m_server->announceReceived(m_server->shareBox().path() + u'/' + placed.name);
    answer(LocalTransferAnswers::uploadSucceeded());
}

void LocalTransferConnection::removeStaging()
{
    if (m_stagingFd >= 0) {
        ::close(m_stagingFd);
        m_stagingFd = -1;
    }
    if (!m_stagingName.isEmpty()) {
        m_server->shareBox().removeFile(m_stagingName);
        m_stagingName.clear();
    }
}

void LocalTransferConnection::answer(const QByteArray& bytes)
{
    removeStaging();
    m_phase = Phase::answering;
    m_socket->write(bytes);
}

void LocalTransferConnection::endAfterAnswer()
{
    m_phase = Phase::lingering;
    // An answered connection no longer counts against the limit: it only closes.
    releaseSlot();
    if (!m_inputLeft && m_socket->bytesAvailable() == 0) {
        m_socket->disconnectFromHost();
        m_idle->start(m_server->limits().lingerMs);
        return;
    }
    // Closing with unread bytes would reset the connection and could take the answer with it,
    // so our side is shut first and whatever still arrives is read and dropped for a moment.
    m_socket->flush();
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    m_idle->start(m_server->limits().lingerMs);
    readAvailable();
}

void LocalTransferConnection::releaseSlot()
{
    if (m_holdsSlot) {
        m_holdsSlot = false;
        m_server->connectionClosed();
    }
}
