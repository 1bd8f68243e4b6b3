// Prints the milliseconds from process start to the first paint of the window's content.
#include "BenchProcessStart.h"
#include "BenchScratch.h"
#include "TolvaneApp.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// An event filter on the window's central widget reads the time since process start at its first
// paint event, then ends the event loop, so the program prints one figure and exits.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            const double ms = msSinceProcessStart();
            // The zero timer runs once control is back in the event loop, after this paint is
            // delivered. It copies ms because the local is gone by then.
            QTimer::singleShot(0, [ms] {
                std::printf("first paint: %.0f ms after process start\n", ms);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    TolvaneApp::applyLightAppearance(app);
    TolvaneApp tolvane;
    FirstPaint watcher;
    // Installed before show(), or the first paint could pass unseen.
    tolvane.window()->centralWidget()->installEventFilter(&watcher);
    tolvane.show();
    return app.exec();
}
