#pragma once

// Shared pieces of the GUI benchmarks: an application that times the events of the GUI thread,
// options of the form --name=value, and a generated test photo.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cstring>

#include <time.h>

// Times every event the GUI thread handles (outermost dispatch only): the longest is the longest
// stall our own code caused, apart from the time the machine gave to other programs.
class BenchTimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0 || !m_measuring) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadProcessorMilliseconds();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = timer.nsecsElapsed() / 1e6;
        m_longestProcessor = std::max(m_longestProcessor, threadProcessorMilliseconds() - cpuBefore);
        if (ms > m_longest) {
            m_longest = ms;
            m_longestType = int(event->type());
        }
        --m_depth;
        return handled;
    }
    void startMeasuring()
    {
        m_measuring = true;
        m_longest = 0;
        m_longestProcessor = 0;
    }
    void stopMeasuring() { m_measuring = false; }
    double longest() const { return m_longest; }
    // The same in processor time of the GUI thread: what the machine's other work cannot swell.
    double longestProcessor() const { return m_longestProcessor; }
    int longestType() const { return m_longestType; }

private:
    int m_depth = 0;
    bool m_measuring = false;
    double m_longest = 0;
    double m_longestProcessor = 0;
    int m_longestType = 0;

    static double threadProcessorMilliseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }
};

inline QString benchOption(int argc, char** argv, const char* name)
{
    const QByteArray prefix = QByteArray(name) + '=';
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.constData(), size_t(prefix.size())) == 0)
            return QString::fromLocal8Bit(argv[i] + prefix.size());
    return {};
}

// Writes a JPEG photo of gradients and noise (quality 90).
inline int benchWritePhoto(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 60, 120));
    gradient.setColorAt(0.5, QColor(230, 200, 150));
    gradient.setColorAt(1, QColor(20, 110, 60));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return image.save(path, "JPEG", 90) ? 0 : 1;
}
