#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class QImage;

// Finds faces on a photo's thumbnail for the quality analysis.
class PhotoFaceDetector {
public:
    virtual ~PhotoFaceDetector() = default;

    // Area of the largest face box as a fraction of the image's area (0 to 1); absent when no
    // face was found or the detection could not run. Never throws. Safe to call from any thread.
    virtual std::optional<double> largestFaceArea(const QImage& image) const = 0;

    // The detector of this process: the OpenCV one over the installed frontal-face cascade.
    static std::shared_ptr<const PhotoFaceDetector> standard();
};

// Frontal faces by OpenCV's Haar cascade. A cascade that cannot be loaded finds no face and
// is reported once.
class OpenCvPhotoFaceDetector : public PhotoFaceDetector {
public:
    // The cascade of Debian's opencv-data package.
    static QString defaultCascadePath();

    explicit OpenCvPhotoFaceDetector(QString cascadePath = defaultCascadePath());

    std::optional<double> largestFaceArea(const QImage& image) const override;

    const QString& cascadePath() const { return m_cascadePath; }

private:
    QString m_cascadePath;
    mutable std::once_flag m_missingCascadeWarning;
};
