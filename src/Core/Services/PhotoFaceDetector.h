#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class QImage;
namespace cv {
class CascadeClassifier;
}

// Finds faces on a photo: their share of a thumbnail for the quality analysis, their boxes for
// redaction, and the heads and upper bodies that mark where a photo's subjects stand.
class PhotoFaceDetector {
public:
    virtual ~PhotoFaceDetector() = default;

    // Area of the largest face box as a fraction of the image's area (0 to 1); absent when no
    // face was found or the detection could not run. Never throws. Safe to call from any thread.
    virtual std::optional<double> largestFaceArea(const QImage& image) const = 0;

    // Every face box, normalised 0…1 to the image with the origin at the top left, top to
    // bottom, then left to right; none when no face was found or the detection could not run.
    // Large images are searched on a copy of at most `maximumSearchSide` pixels. Never throws.
    // Safe to call from any thread.
    static constexpr int maximumSearchSide = 1600;
    virtual QList<QRectF> faceBoxes(const QImage& image) const
    {
        (void)image;
        return {};
    }

    // Heads that mark a subject: frontal faces (as faceBoxes finds them), faces in profile
    // turned either way, and cat faces; boxes as faceBoxes gives them, in that order of kinds.
    // Never throws; any thread.
    virtual QList<QRectF> headBoxes(const QImage& image) const
    {
        (void)image;
        return {};
    }
    // Head-and-shoulders outlines of people (the upper-body cascade), boxes as faceBoxes gives
    // them. Never throws; any thread.
    virtual QList<QRectF> upperBodyBoxes(const QImage& image) const
    {
        (void)image;
        return {};
    }

    // The detector of this process: the OpenCV one over the installed cascades.
    static std::shared_ptr<const PhotoFaceDetector> standard();
};

// Frontal faces by OpenCV's Haar cascades. A face box counts only when the face cascade found
// it with many overlapping hits and the eye cascade finds an eye in the upper part of it: on
// small thumbnails the face cascade alone takes textures and animals for faces, and a false
// face lowers a photo's review threshold (bench/FaceDetectionBench.cpp measures both checks on
// real photographs). A cascade that cannot be loaded finds no face and is reported once.
class OpenCvPhotoFaceDetector : public PhotoFaceDetector {
public:
    struct Options {
        QString faceCascadePath = defaultCascadePath();
        // Overlapping hits the face cascade needs before a box counts.
        int minimumNeighbours = 8;
        // The cascade that confirms a face by an eye; empty: every face box counts.
        QString eyeCascadePath = defaultEyeCascadePath();
        // Further heads and bodies for headBoxes and upperBodyBoxes; an empty path leaves that kind out.
        QString profileCascadePath = cascadeFolder() + QStringLiteral("/haarcascade_profileface.xml");
        QString catFaceCascadePath = cascadeFolder() + QStringLiteral("/haarcascade_frontalcatface.xml");
        QString upperBodyCascadePath = cascadeFolder() + QStringLiteral("/haarcascade_upperbody.xml");
    };

    // The cascades of Debian's opencv-data package.
    static QString cascadeFolder() { return QStringLiteral("/usr/share/opencv4/haarcascades"); }
    static QString defaultCascadePath();
    static QString defaultEyeCascadePath();

    OpenCvPhotoFaceDetector();
    explicit OpenCvPhotoFaceDetector(Options options);

    std::optional<double> largestFaceArea(const QImage& image) const override;
    QList<QRectF> faceBoxes(const QImage& image) const override;
    QList<QRectF> headBoxes(const QImage& image) const override;
    QList<QRectF> upperBodyBoxes(const QImage& image) const override;

    const Options& options() const { return m_options; }

private:
    // The face and eye cascades of this thread; null, with the warning given once, when one is missing.
    bool cascades(cv::CascadeClassifier*& faces, cv::CascadeClassifier*& eyes) const;
    // The boxes one further cascade finds (mirrored too: a profile cascade knows one side).
    QList<QRectF> cascadeBoxes(const QImage& image, const QString& cascadePath, int minimumNeighbours,
                               bool mirrored) const;

    Options m_options;
    mutable std::once_flag m_missingCascadeWarning;
};
