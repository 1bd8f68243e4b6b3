#pragma once

#include <QSize>
#include <QString>

#include <optional>

// What a conversion screen shows of one produced file.
struct ImageConversionResultSummary {
    QString path;

    // The extension in capitals ("jpg" and "jpeg" both give "JPG"); empty without one.
    QString formatBadge() const;
    // The file's size as the file manager writes it ("0 bytes" when unreadable).
    QString fileSizeText() const;

    friend bool operator==(const ImageConversionResultSummary&, const ImageConversionResultSummary&) = default;
};

// The facts shown under a compressed pair. Both pixel sizes are upright ones, so a turned
// photo and its upright copy read alike.
struct CompressionResultSummary {
    qint64 originalByteCount = 0;   // 0 when unreadable
    qint64 compressedByteCount = 0; // 0 when unreadable
    QSize originalPixelSize;
    QSize compressedPixelSize;

    // None when either file's pixel size cannot be read (the result deleted, say).
    static std::optional<CompressionResultSummary> make(const QString& inputPath, const QString& resultPath);
};
