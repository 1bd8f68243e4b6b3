#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>

#include <optional>

// The monitor's quick latency test: how long one GET of the connectivity-check page takes,
// counted as a success only for a 2xx answer. The page's content is never read.
class QuickSpeedTest {
public:
    // The setting that holds the page's address, and its default (Debian's check page).
    static QString addressSettingKey();
    static QUrl defaultAddress();
    // The configured address; the default when the setting is missing or empty.
    static QUrl configuredAddress();

    // Starts the fetch on the calling thread's event loop; the future gives the latency in
    // whole milliseconds, or nothing on any failure (unparsable address, no answer within
    // `timeoutMs`, an error, a status outside 200–299). The future outlives any screen.
    static QFuture<std::optional<qint64>> run(const QUrl& address, int timeoutMs = 15000);
};
