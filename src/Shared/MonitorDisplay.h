#pragma once

#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <optional>

// What the monitor screen and the home page's pulse and health cards draw, worked out without
// widgets: chart geometry, ring shares, bar segments, card texts and the process order.
class MonitorDisplay {
public:
    // The platform's light-mode system colours the monitor paints with.
    static QColor blue();
    static QColor purple();
    static QColor green();
    static QColor orange();
    static QColor cyan();
    static QColor gray();
    static QColor red();
    static QColor brandTeal(double opacity = 1.0); // sRGB (0.18, 0.66, 0.57)

    // --- Network wave chart ------------------------------------------------------------
    // One point per speed, left edge to right edge; each list is scaled on its own against
    // the larger of 1 KiB/s and its peak, which sits 4 px below the top; zero sits 2 px above
    // the bottom. Fewer than two speeds give no points.
    static QList<QPointF> wavePoints(const QList<double>& speeds, double width, double height);
    // The closed area under the line, down to the bottom edge at both ends.
    static QPainterPath wavePath(const QList<double>& speeds, double width, double height);
    // The open line through the points.
    static QPainterPath waveStroke(const QList<double>& speeds, double width, double height);

    // --- Rings -------------------------------------------------------------------------
    // The share of the ring drawn: at least a 2 % dot, at most a full ring.
    static double ringTrim(double ratio);
    // The ratio times 100, cut toward zero.
    static qint64 percentFigure(double ratio);
    static QString percentText(double ratio);

    struct RingCard {
        QString title;
        QString valueText;
        QString subtitle;
        double ratio = 0.0;
        QColor ringColor;
        QString icon;
        std::optional<QString> actionTitle;
        std::optional<QString> actionIcon;
        QColor actionColor;
        bool hasAction = false; // false: the capsule is a status chip that never reacts
    };
    // A figure the probe could not read shows a dash and says so; the ring stays empty.
    static RingCard cpuCard(const SystemResourceSnapshot& snapshot);
    static RingCard memoryCard(const SystemResourceSnapshot& snapshot, bool isBoosting);
    static RingCard diskCard(const SystemResourceSnapshot& snapshot);
    static void markUnmeasured(RingCard& card);
    // The battery card, or the mains-power card when the machine has no battery.
    static RingCard powerCard(const std::optional<BatteryPowerInfo>& battery);
    // What stands in place of a figure that could not be read.
    static QString unmeasuredFigure();

    // --- Memory and storage bars --------------------------------------------------------
    // App, wired, compressed and free over the total (the total taken as at least 1); not
    // clamped, so tiers that add up to more than the total are wider than the bar.
    static QList<double> memoryFractions(const SystemResourceSnapshot& snapshot);
    // Used over total, clamped to 0 … 1.
    static double storageFraction(const SystemResourceSnapshot& snapshot);
    static constexpr double kSegmentGap = 2.0;
    static constexpr double kMinimumSegmentWidth = 4.0;
    // The width of each segment of a bar `width` wide; none narrower than 4 px.
    static QList<double> segmentWidths(const QList<double>& fractions, double width);

    // --- Network card -------------------------------------------------------------------
    // "↓1.2 GB  ↑300 MB" in file-style byte texts.
    static QString sessionTotals(const SystemResourceSnapshot& snapshot);

    // The boost's outcome as the measured drop in used memory (0 when it did not drop). The
    // boost cannot free memory itself on this system, so the text claims no credit for it.
    static QString boostResult(qint64 usedMemoryDrop);

    // --- Process ranking ----------------------------------------------------------------
    // Largest memory first (sortBy 0) or largest processor use first (any other value);
    // rows that compare equal keep their order.
    static QList<ProcessMemoryInfo> sortedProcesses(const QList<ProcessMemoryInfo>& rows, int sortBy);
    // Processor figures above 10 % are drawn in orange.
    static bool isProcessorHeavy(double cpuPercent);
    static QColor categoryColor(const QString& category);
    // "12.3%"
    static QString cpuPercentText(double cpuPercent);

    // --- Hardware tiles -----------------------------------------------------------------
    struct HardwareTile {
        QString icon;
        QString title;
        QString value;
    };
    static QList<HardwareTile> hardwareTiles(const SystemHardwareInfo& info);
};
