// The peer of bench/startup-vs-plain-qt.sh: a plain Qt Widgets window (a main window with a
// label, the size Tolvane opens at) that quits after its first paint, started and ended the same
// way as tolvane_startup_bench, so that the two whole processes can be set side by side.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {
class QuitAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* label = new QLabel(QStringLiteral("Tolvane"));
    window.setCentralWidget(label);
    window.resize(1180, 800);
    QuitAfterFirstPaint watcher;
    label->installEventFilter(&watcher);
    window.show();
    return app.exec();
}
