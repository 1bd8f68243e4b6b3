#include "Features/Conversion/LocalTransfer/LocalTransferConnection.h"

#include "Features/Conversion/LocalTransfer/LocalTransferAnswers.h"
#include "Features/Conversion/LocalTransfer/LocalTransferNames.h"
#include "Features/Conversion/LocalTransfer/LocalTransferPage.h"
#include "Features/Conversion/LocalTransfer/LocalTransferRun.h"
#include "Features/Conversion/LocalTransfer/LocalTransferServer.h"
#include "Shared/ByteCountFormatter.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads and sendfile calls per wake-up are bounded, so one fast client does not hold up the
// others served by the same thread.
constexpr int kReadsPerWakeup = 16;
constexpr qint64 kSendfileBytesPerWakeup = qint64(8) << 20;

} // namespace

LocalTransferConnection::LocalTransferConnection(int descriptor, const QHostAddress& peer, bool holdsSlot,
                                                 std::shared_ptr<LocalTransferRun> run, LocalTransferServer* server,
                                                 QObject* parent)
    : QObject(parent), m_server(server), m_run(std::move(run)), m_peer(peer), m_fd(descriptor),
      m_readNotifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this)),
      m_writeNotifier(new QSocketNotifier(descriptor, QSocketNotifier::Write, this)), m_idle(new QTimer(this)),
      m_lingerCeiling(new QTimer(this)), m_rateWindow(new QTimer(this)),
      m_input(qsizetype(kReadBytes), Qt::Uninitialized), m_holdsSlot(holdsSlot)
{
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &LocalTransferConnection::readable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &LocalTransferConnection::writable);
    m_idle->setSingleShot(true);
    m_lingerCeiling->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, &LocalTransferConnection::end);
    connect(m_lingerCeiling, &QTimer::timeout, this, &LocalTransferConnection::end);
    connect(m_rateWindow, &QTimer::timeout, this, &LocalTransferConnection::rateWindowPassed);
    m_idle->start(m_run->limits().idleTimeoutMs);
    m_rateWindow->start(m_run->limits().rateWindowMs);
}

LocalTransferConnection::~LocalTransferConnection()
{
    removeStaging();
    if (m_downloadFd >= 0)
        ::close(m_downloadFd);
    if (m_reserved > 0)
        m_run->releaseUpload(m_reserved, m_stored);
    releaseSlot();
    // The notifiers go before their descriptor does.
    delete m_readNotifier;
    delete m_writeNotifier;
    ::close(m_fd);
}

void LocalTransferConnection::serve(const LocalTransferRequestReader::Decision& request)
{
    decide(request);
}

void LocalTransferConnection::refuseAsBusy(const LocalTransferRequestReader::Decision& request)
{
    if (request.outcome == LocalTransferRequestReader::Outcome::upload)
        m_bodyRemaining = std::max<qint64>(0, request.contentLength - request.body.size());
    answer(LocalTransferAnswers::busy());
}

void LocalTransferConnection::readable()
{
    // A lingering connection gets its fixed moment, however much more the client sends.
    if (m_phase != Phase::lingering)
        m_idle->start();
    for (int i = 0; i < kReadsPerWakeup && !m_ended && !m_inputEnded; ++i) {
        const ssize_t got = ::recv(m_fd, m_input.data(), size_t(m_input.size()), 0);
        if (got > 0) {
            m_movedInWindow += got;
            received(QByteArrayView(m_input.constData(), got));
            continue;
        }
        if (got == 0) {
            inputEnded();
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            end(); // reset by the client: there is no one left to answer
        return;
    }
}

void LocalTransferConnection::received(QByteArrayView chunk)
{
    switch (m_phase) {
    case Phase::body:
        receiveBody(chunk);
        return;
    case Phase::lingering:
        // While the body the client announced is still coming, it is sending, not stalling.
        if (m_bodyRemaining > 0) {
            m_bodyRemaining -= chunk.size();
            m_idle->start(m_run->limits().lingerMs);
        }
        return;
    case Phase::deciding:
    case Phase::download:
    case Phase::answering:
        return; // the request is decided: what else comes is dropped
    }
}

void LocalTransferConnection::inputEnded()
{
    // The client shut its sending side; it may still read.
    m_inputEnded = true;
    m_readNotifier->setEnabled(false);
    switch (m_phase) {
    case Phase::body:
        answer(LocalTransferAnswers::badRequest()); // so is a body shorter than announced
        return;
    case Phase::lingering:
        end();
        return;
    case Phase::deciding:
    case Phase::download:
    case Phase::answering:
        return; // the answer goes on
    }
}

void LocalTransferConnection::writable()
{
    m_writeNotifier->setEnabled(false);
    if (m_ended)
        return;
    if (m_phase != Phase::lingering)
        m_idle->start();
    if (sendQueued() && m_phase == Phase::download)
        sendDownload();
}

bool LocalTransferConnection::sendQueued()
{
    // The head of a download waits for the file's first bytes to share a packet with them.
    const int flags = MSG_NOSIGNAL | (m_phase == Phase::download ? MSG_MORE : 0);
    while (m_outputSent < m_output.size()) {
        const ssize_t sent =
            ::send(m_fd, m_output.constData() + m_outputSent, size_t(m_output.size() - m_outputSent), flags);
        if (sent > 0) {
            m_movedInWindow += sent;
            m_outputSent += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            m_writeNotifier->setEnabled(true);
        else
            end(); // the client went
        return false;
    }
    m_output.clear();
    m_outputSent = 0;
    if (m_phase == Phase::answering) {
        endAfterAnswer();
        return false;
    }
    return true;
}

bool LocalTransferConnection::sendDownload()
{
    qint64 budget = kSendfileBytesPerWakeup;
    while (m_downloadRemaining > 0) {
        if (budget <= 0) {
            m_writeNotifier->setEnabled(true); // the others on this thread first
            return true;
        }
        const ssize_t sent = ::sendfile(m_fd, m_downloadFd, nullptr, size_t(std::min(m_downloadRemaining, budget)));
        if (sent > 0) {
            m_movedInWindow += sent;
            m_downloadRemaining -= sent;
            budget -= sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return true;
        }
        // The file shrank or cannot be read, or the client went: it sees a short body.
        end();
        return false;
    }
    ::close(m_downloadFd);
    m_downloadFd = -1;
    m_phase = Phase::answering;
    endAfterAnswer();
    return false;
}

void LocalTransferConnection::decide(const LocalTransferRequestReader::Decision& decision)
{
    using Outcome = LocalTransferRequestReader::Outcome;
    switch (decision.outcome) {
    case Outcome::needMore: // the server hands over whole heads only
    case Outcome::badRequest:
        answer(LocalTransferAnswers::badRequest());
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
    case Outcome::forbidden:
        answer(LocalTransferAnswers::forbidden());
        return;
    }
}

void LocalTransferConnection::sendPage()
{
    const DirectoryHandle& shareBox = m_run->shareBox();
    QList<LocalTransferPage::Item> items;
    if (const auto entries = shareBox.entries()) {
        for (const DirectoryHandle::Entry& entry : *entries) {
            // Regular files only: no folders, no links (wherever they lead), nothing hidden.
            if (entry.kind != DirectoryHandle::Kind::file || !LocalTransferNames::isAcceptable(entry.name))
                continue;
            // A name that is not UTF-8 cannot be told to the browser and asked back byte for byte:
            // list only files that are found again under the name the page would show.
            if (!shareBox.entry(entry.name))
                continue;
            items.append({entry.name, ByteCountFormatter::fileString(entry.size)});
        }
    }
    const QString base = u'/' + QString::fromLatin1(m_run->access().token) + u'/';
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
    const int fd = ::openat(m_run->shareBox().descriptor(), native.constData(),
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
    m_output = LocalTransferAnswers::downloadHead(*name, info.st_size);
    m_outputSent = 0;
    if (sendQueued())
        sendDownload();
}

void LocalTransferConnection::startUpload(const LocalTransferRequestReader::Decision& decision)
{
    if (decision.body.size() > decision.contentLength) {
        answer(LocalTransferAnswers::badRequest());
        return;
    }
    // Known before any refusal, so a refused upload's rest is read while its answer waits.
    m_bodyRemaining = decision.contentLength - decision.body.size();
    const std::optional<QByteArray> boundary = LocalTransferUploadParser::boundaryOf(decision.contentType);
    if (!boundary) {
        answer(LocalTransferAnswers::badRequest());
        return;
    }
    if (!m_run->reserveUpload(decision.contentLength)) {
        answer(LocalTransferAnswers::tooLarge());
        return;
    }
    m_reserved = decision.contentLength;
    m_upload.emplace(*boundary, decision.contentLength);
    m_phase = Phase::body;
    if (m_upload->state() == LocalTransferUploadParser::State::refused) {
        answer(LocalTransferAnswers::badRequest());
        return;
    }
    consumeBody(decision.body);
}

void LocalTransferConnection::receiveBody(QByteArrayView chunk)
{
    if (chunk.size() > m_bodyRemaining) {
        answer(LocalTransferAnswers::badRequest());
        return;
    }
    m_bodyRemaining -= chunk.size();
    consumeBody(chunk);
}

void LocalTransferConnection::consumeBody(QByteArrayView chunk)
{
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
        m_stagingFd = ::openat(m_run->shareBox().descriptor(), native.constData(),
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
    const int fd = m_stagingFd;
    m_stagingFd = -1;
    if (::close(fd) != 0) {
        answer(LocalTransferAnswers::internalError());
        return;
    }
    const LocalTransferNames::Placed placed =
        LocalTransferNames::moveToFreeName(m_run->shareBox(), m_stagingName, m_upload->fileName());
    if (placed.error != 0) {
        answer(LocalTransferAnswers::internalError());
        return;
    }
    m_stagingName.clear();
    m_stored = true;
    m_server->announceReceived(m_run->shareBox().path() + u'/' + placed.name);
    answer(LocalTransferAnswers::uploadSucceeded());
}

void LocalTransferConnection::removeStaging()
{
    if (m_stagingFd >= 0) {
        ::close(m_stagingFd);
        m_stagingFd = -1;
    }
    if (!m_stagingName.isEmpty()) {
        m_run->shareBox().removeFile(m_stagingName);
        m_stagingName.clear();
    }
}

void LocalTransferConnection::answer(const QByteArray& bytes)
{
    removeStaging();
    m_phase = Phase::answering;
    m_output = bytes;
    m_outputSent = 0;
    sendQueued();
}

void LocalTransferConnection::endAfterAnswer()
{
    m_phase = Phase::lingering;
    // An answered connection no longer counts against the limit: it only closes.
    releaseSlot();
    m_rateWindow->stop();
    ::shutdown(m_fd, SHUT_WR);
    if (m_inputEnded) {
        end();
        return;
    }
    // Closing with unread bytes would reset the connection and could take the answer with it
    // (a browser reads the answer to an upload only once it has sent the whole body), so
    // whatever still arrives is read and dropped until the client closes too, for a while.
    m_readNotifier->setEnabled(true);
    m_idle->start(m_run->limits().lingerMs);
    m_lingerCeiling->start(m_run->limits().maxLingerMs);
    readable();
}

void LocalTransferConnection::rateWindowPassed()
{
    // A request that moves less than the minimum rate gives its slot back, however steadily
    // it trickles: a byte now and then never ends a plain idle time.
    const LocalTransferLimits& limits = m_run->limits();
    if (m_phase != Phase::lingering && m_movedInWindow * 1000 < limits.minBytesPerSecond * limits.rateWindowMs)
        end();
    m_movedInWindow = 0;
}

void LocalTransferConnection::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_idle->stop();
    m_lingerCeiling->stop();
    m_rateWindow->stop();
    deleteLater();
}

void LocalTransferConnection::releaseSlot()
{
    if (m_holdsSlot) {
        m_holdsSlot = false;
        m_server->releaseSlot(m_peer);
    }
}
