/*
 * Runs the server on a thread of its own and mirrors its state on this object's thread. start()
 * and stop() queue calls to the server, whose signals come back queued to listened() and
 * received(). Both raise m_generation, which ties each answer to the start that asked for it.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferService.h"

#include "Features/Conversion/LocalTransfer/LocalTransferServer.h"
#include "Platform/Desktop/PowerInhibitor.h"

#include <QRandomGenerator>
#include <QThread>

LocalTransferService::LocalTransferService(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_thread(new QThread(this)),
      m_server(new LocalTransferServer(m_options.shareBoxPath, m_options.limits))
{
    m_thread->setObjectName(QStringLiteral("local-transfer-server"));
    // Possible only because the server was made without a parent.
    m_server->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    // Queued: both signals cross from the worker, and nothing arrives once this object is gone.
    connect(m_server, &LocalTransferServer::listening, this, &LocalTransferService::listened, Qt::QueuedConnection);
    connect(m_server, &LocalTransferServer::fileReceived, this, &LocalTransferService::received, Qt::QueuedConnection);
    m_thread->start();
}

LocalTransferService::~LocalTransferService()
{
    stop();
    // Ends the worker; the server and its connections go with it, staging files too.
    m_thread->quit();
    m_thread->wait();
}

QByteArray LocalTransferService::makeToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

void LocalTransferService::start(const QString& address)
{
    if (m_running || m_starting)
        return;
    // Set before the server has answered, so a second start() in the meantime does nothing.
    m_starting = true;
    m_address = address;
    m_token = makeToken();
    // Copied to locals because the lambda runs on the server's thread and must not read this
    // object's members there.
    const quint64 generation = ++m_generation;
    const quint16 port = m_options.port;
    const QByteArray token = m_token;
    LocalTransferServer* server = m_server;
    QMetaObject::invokeMethod(
        m_server, [server, generation, address, port, token] { server->listen(generation, address, port, token); },
        Qt::QueuedConnection);
    emit stateChanged();
}

void LocalTransferService::stop()
{
    const bool wasActive = m_running || m_starting;
    ++m_generation; // a listen still on its way is answered for nothing
    m_running = false;
    m_starting = false;
    m_url.clear();
    m_boundPort = 0;
    LocalTransferServer* server = m_server;
    QMetaObject::invokeMethod(
        m_server, [server] { server->close(); }, Qt::QueuedConnection);
    // Released only if acquire() succeeded for this run, so the two stay paired.
    if (m_options.inhibitor && m_keepsAwake)
        m_options.inhibitor->release();
    m_keepsAwake = false;
    if (wasActive)
        emit stateChanged();
}

void LocalTransferService::listened(quint64 generation, bool ok, quint16 port, const QString& error)
{
    // After start (1), stop (2) and start (3), the answer to 1 is dropped and only that to 3
    // counts.
    if (generation != m_generation)
        return;
    m_starting = false;
    if (!ok) {
        m_error = error;
        // Neither flag is set any more, so stop() emits nothing itself and the signal below is the
        // one that reports the error.
        stop();
        emit stateChanged();
        return;
    }
    m_running = true;
    m_boundPort = port;
    m_url = QStringLiteral("http://%1:%2/%3/").arg(m_address).arg(port).arg(QString::fromLatin1(m_token));
    // A refused hold does not stop the run; it only leaves keepsAwake() false.
    m_keepsAwake = m_options.inhibitor && m_options.inhibitor->acquire();
    emit stateChanged();
}

void LocalTransferService::received(const QString& path)
{
    // Appended before the signals, so their receivers already find the path in receivedFiles().
    m_received.append(path);
    emit fileReceived(path);
    emit stateChanged();
}

void LocalTransferService::setErrorMessage(const std::optional<QString>& message)
{
    // Setting the same message again emits nothing; an empty optional clears it.
    if (m_error == message)
        return;
    m_error = message;
    emit stateChanged();
}

void LocalTransferService::removeReceivedFile(const QString& path)
{
    // Drops every entry of this path from the list only; the file itself is not touched here.
    if (m_received.removeAll(path) > 0)
        emit stateChanged();
}
