#pragma once

#include "Core/Services/FileExportService.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Joins pictures into one long JPEG, top to bottom or left to right. At each joint it keeps
// both pictures whole, hides a fixed number of output pixels of the next one, or hides the
// overlap a detector finds between the end of one and the start of the next (two screenshots
// of one scrolling page). Synchronous and stateless; any thread.
class LongImageService {
public:
    struct SeamMode {
        enum class Kind { Offset, Automatic, Preserve };
        Kind kind = Kind::Automatic;
        int offset = 0; // output pixels, for Offset
        static SeamMode automatic() { return {Kind::Automatic, 0}; }
        static SeamMode preserve() { return {Kind::Preserve, 0}; }
        static SeamMode offsetBy(int pixels) { return {Kind::Offset, pixels}; }
        friend bool operator==(const SeamMode&, const SeamMode&) = default;
    };
    enum class Layout { Vertical, Horizontal };

    static constexpr int maxAcross = 2048;
    static constexpr int maxAlong = 16384;
    static constexpr int jpegQuality = 92;

    explicit LongImageService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

    // Writes "long-image-<UUID>.jpg" (or "long-image-horizontal-…") and returns its path.
    // `seams` holds one entry per joint. Throws ProcessingError: noInput (no files, wrong seam
    // count), unreadableFile (the first file that is no readable picture), invalidImageDimensions
    // (the strip cannot fit 16384 pixels), unableToWrite; FileSystemError when the disk refuses.
    // Sizes come from the headers first; each picture is then decoded at its drawn size, and
    // at most two are held at once.
    QString stitch(const QStringList& paths, const QList<SeamMode>& seams, Layout layout) const;

    // The output size across the strip for pictures of the given upright sizes (across =
    // width for vertical): min(widest, 2048, ⌊16384 / Σ along/across⌋).
    static int acrossSize(const QList<QSizeF>& sizes, Layout layout);
    // The cut of an offset seam: n clamped to 0 … the next picture's drawn length − 1 (whole).
    static double clampedOffset(int n, double nextDrawnLength);
    // Output pixels to hide at a joint: the repeated rows (and any differing leading rows of the
    // lower picture, such as a status bar) found between the end of `top` and the start of
    // `bottom` by ScrollOverlapFinder; 0 when nothing is found or no position is clearly best.
    // `topSize` and `bottomSize` are the pictures' sizes (the pixels may be smaller, already
    // scaled); `width` is the output size across.
    static double automaticOverlap(const QImage& top, const QSizeF& topSize, const QImage& bottom,
                                   const QSizeF& bottomSize, int width);

private:
    FileExportService m_exporter;
};
