/*
 * Times one GET of a configured page and hands the latency back through a future. The address
 * comes from the settings or the built-in default; run() turns down an unusable one before
 * touching the network, and otherwise the finished handler fills the promise and releases the
 * network objects.
 */
#include "Features/Organization/SystemMonitor/QuickSpeedTest.h"

#include "Core/Services/SettingsStore.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <memory>

QString QuickSpeedTest::addressSettingKey()
{
    return QStringLiteral("mac.monitor.connectivityCheckURL");
}

QUrl QuickSpeedTest::defaultAddress()
{
    return QUrl(QStringLiteral("http://network-test.debian.org/nm"));
}

QUrl QuickSpeedTest::configuredAddress()
{
    // Trimmed before the test, so a setting that holds only blanks falls back to the default too.
    const QString stored = SettingsStore::shared().string(addressSettingKey()).trimmed();
    return stored.isEmpty() ? defaultAddress() : QUrl(stored);
}

QFuture<std::optional<qint64>> QuickSpeedTest::run(const QUrl& address, int timeoutMs)
{
    // Shared because the handler fills it after this function has returned, and a QPromise can
    // only be moved, not copied.
    auto promise = std::make_shared<QPromise<std::optional<qint64>>>();
    QFuture<std::optional<qint64>> future = promise->future();
    promise->start();
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        promise->addResult(std::nullopt);
        promise->finish();
        return future;
    }

    auto* manager = new QNetworkAccessManager;
    QNetworkRequest request(address);
    request.setTransferTimeout(timeoutMs);
    auto timer = std::make_shared<QElapsedTimer>();
    // Started before get(), so the figure includes name lookup and connection setup.
    timer->start();
    QNetworkReply* reply = manager->get(request);
    QObject::connect(reply, &QNetworkReply::finished, manager, [promise, reply, manager, timer] {
        const qint64 latency = timer->elapsed();
        // Without an HTTP answer the attribute converts to 0, which fails the 2xx test.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool success = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
        reply->readAll();
        promise->addResult(success ? std::optional<qint64>(latency) : std::nullopt);
        promise->finish();
        reply->deleteLater();
        manager->deleteLater();
    });
    return future;
}
