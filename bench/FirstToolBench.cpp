// The first tool opened in a fresh process, as the window opens it: linked as the program is
// (tolvane_shell only), it builds the tool's screen through the router, which loads that tool's
// family library, shows it and quits after its first paint. Prints the milliseconds from the
// kernel's start of the process to that paint, the processor time used by then, and how many
// shared libraries the process maps (with the heavy ones a family brings, by name).
//   usage: tolvane_first_tool_bench [tool id (default pdf-merge-split)]
#include "BenchProcessStart.h"
#include "BenchScratch.h"
#include "Features/ToolDestinationRouter.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

double processSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The shared libraries mapped, by file name.
QSet<QByteArray> mappedLibraries()
{
    QSet<QByteArray> names;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.lastIndexOf('/');
        if (slash >= 0 && line.indexOf(".so", slash) > 0)
            names.insert(line.mid(slash + 1));
    }
    return names;
}

class FirstPaint : public QObject {
public:
    FirstPaint(QString id, QWidget* screen) : m_id(std::move(id)), m_screen(screen) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first paint of the screen or of anything on it.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && !m_done && widget
            && (widget == m_screen || m_screen->isAncestorOf(widget))) {
            m_done = true;
            const double ms = msSinceProcessStart();
            const double cpu = processSeconds();
            QTimer::singleShot(0, [this, ms, cpu] {
                const QSet<QByteArray> libraries = mappedLibraries();
                QByteArrayList heavy;
                for (const char* prefix : {"libavcodec", "libavformat", "libopencv_core", "libtesseract", "libZXing",
                                           "libflatpak", "libpoppler.", "libqpdf", "libQt6Pdf.", "libQt6Multimedia."})
                    for (const QByteArray& name : libraries)
                        if (name.startsWith(prefix))
                            heavy << name;
                std::printf("first tool %s: on screen %.0f ms after process start, %.3f CPU-s, %lld libraries "
                            "mapped (%s)\n",
                            qPrintable(m_id), ms, cpu, static_cast<long long>(libraries.size()),
                            heavy.join(' ').constData());
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_id;
    QWidget* m_screen;
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    const QString id = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("pdf-merge-split");
    if (!ToolDestinationRouter::hasScreen(id)) {
        std::fprintf(stderr, "no tool %s\n", qPrintable(id));
        return 2;
    }
    std::unique_ptr<QWidget> screen(ToolDestinationRouter::destination(id));
    FirstPaint watcher(id, screen.get());
    app.installEventFilter(&watcher);
    screen->resize(1000, 720);
    screen->show();
    return app.exec();
}
