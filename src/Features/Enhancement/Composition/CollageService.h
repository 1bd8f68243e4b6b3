#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Services/FileExportService.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The canvas of a collage.
enum class CollageTemplate { Square, Landscape, Portrait, Poster };

struct CollageTemplates : EnumRawValues<CollageTemplates, CollageTemplate> {
    static constexpr EnumText<CollageTemplate> rawValues[] = {
        {CollageTemplate::Square, u"square"},
        {CollageTemplate::Landscape, u"landscape"},
        {CollageTemplate::Portrait, u"portrait"},
        {CollageTemplate::Poster, u"poster"},
    };
    static QSize canvasSize(CollageTemplate t);   // 1080², 1200×800, 800×1200, 1080×1350
    static double marginFloor(CollageTemplate t); // 56 for the poster, 0 otherwise
    static QString titleKey(CollageTemplate t);   // "collage.template.<raw value>"
    static QString title(CollageTemplate t);      // looked up in the chosen language
};

// One to nine photos laid out as a grid on a fixed canvas, each covering its cell with rounded
// corners. Synchronous and stateless; any thread.
class CollageService {
public:
    static constexpr int maxPhotos = 9;
    static constexpr int jpegQuality = 94;

    struct Grid {
        int columns = 0;
        int rows = 0;
        double margin = 0;
        double cellWidth = 0;
        double cellHeight = 0;
        QRectF cell(int index, double spacing) const;
    };

    explicit CollageService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

    // Reads the photos in order, draws the collage and writes "collage-<UUID>.jpg"; returns its
    // path. Throws ProcessingError: noInput (none or more than nine paths, before any is read),
    // unreadableFile (the first photo that cannot be read), unableToWrite; FileSystemError when
    // the disk refuses. Each photo is decoded no larger than its cell needs and let go once drawn.
    QString render(const QStringList& paths, CollageTemplate t, double spacing, double cornerRadius,
                   const QColor& background = Qt::white) const;

    // The collage of `images` (at least one) at the template's full canvas size.
    static QImage renderImage(const QList<QImage>& images, CollageTemplate t, double spacing, double cornerRadius,
                              const QColor& background = Qt::white);
    // The collage at `scale` of the canvas (a preview), from photos of any size.
    static QImage renderImage(const QList<QImage>& images, CollageTemplate t, double spacing, double cornerRadius,
                              const QColor& background, double scale);
    static Grid grid(int count, CollageTemplate t, double spacing);

private:
    FileExportService m_exporter;
};
