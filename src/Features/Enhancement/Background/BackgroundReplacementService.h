#pragma once

#include "Core/Services/FileExportService.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// A new background: one colour, a gradient from the top-left to the bottom-right corner, or a
// photo scaled to fill.
struct BackgroundReplacement {
    enum class Kind { Solid, Gradient, Image };
    Kind kind = Kind::Solid;
    QColor first = Qt::white;
    QColor second;
    QString imagePath;

    static BackgroundReplacement solid(const QColor& colour) { return {Kind::Solid, colour, {}, {}}; }
    static BackgroundReplacement gradient(const QColor& from, const QColor& to)
    {
        return {Kind::Gradient, from, to, {}};
    }
    static BackgroundReplacement image(const QString& path) { return {Kind::Image, Qt::white, {}, path}; }
    friend bool operator==(const BackgroundReplacement&, const BackgroundReplacement&) = default;
};

// Puts a cut-out in front of a new background and writes a JPEG (quality 94, no alpha)
// "background-replaced-<UUID>.jpg" of the cut-out's pixel size. Synchronous and stateless; any
// thread.
class BackgroundReplacementService {
public:
    inline static const QString baseWord = QStringLiteral("background-replaced");
    static constexpr int jpegQuality = 94;

    explicit BackgroundReplacementService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

    // The new JPEG's path. Throws ProcessingError: unreadableFile(foregroundPath) for a cut-out
    // that cannot be read or has no pixels, unableToWrite when the JPEG cannot be encoded or
    // written (no partial file is left). A background photo that cannot be read is plain white.
    QString compose(const QString& foregroundPath, const BackgroundReplacement& background) const;

    // The cut-out over the background on an opaque canvas of its size.
    static QImage render(const QImage& cutout, const BackgroundReplacement& background);
    // Paints the background into `area`: a photo fills it (aspect fill, centred, unrounded),
    // one that cannot be read paints white.
    static void draw(QPainter& painter, const BackgroundReplacement& background, const QRectF& area);

private:
    FileExportService m_exporter;
};
