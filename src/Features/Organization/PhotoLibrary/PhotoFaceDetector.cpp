#include "Features/Organization/PhotoLibrary/PhotoFaceDetector.h"

#include "Features/Organization/PhotoLibrary/PhotoGrayRaster.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtDebug>

#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The frontal-face cascade looks through a 24-pixel window, so a face narrower than that is
// never found. Small thumbnails are enlarged until a face covering a hundredth of the image
// (the smallest face the review rule distinguishes) spans the window with some room to spare.
constexpr double kCascadeWindow = 24;
constexpr double kSmallestRuledFaceArea = 0.01;
constexpr double kWindowHeadroom = 1.25;
constexpr int kMinimumNeighbours = 5;

// A classifier keeps scratch buffers while it detects, so threads never share one: each
// thread loads its own copy of a cascade once and keeps it.
cv::CascadeClassifier* cascadeFor(const QString& path)
{
    thread_local std::map<QString, std::unique_ptr<cv::CascadeClassifier>> cascades;
    std::unique_ptr<cv::CascadeClassifier>& cascade = cascades[path];
    if (!cascade) {
        cascade = std::make_unique<cv::CascadeClassifier>();
        // A missing or damaged file leaves the classifier empty, which reports the cascade as missing.
        if (QFileInfo(path).isFile()) {
            try {
                cascade->load(QFile::encodeName(path).toStdString());
            } catch (const cv::Exception&) {
            }
        }
    }
    return cascade->empty() ? nullptr : cascade.get();
}

} // namespace

std::shared_ptr<const PhotoFaceDetector> PhotoFaceDetector::standard()
{
    static const std::shared_ptr<const PhotoFaceDetector> detector = std::make_shared<OpenCvPhotoFaceDetector>();
    return detector;
}

QString OpenCvPhotoFaceDetector::defaultCascadePath()
{
    return QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml");
}

OpenCvPhotoFaceDetector::OpenCvPhotoFaceDetector(QString cascadePath) : m_cascadePath(std::move(cascadePath)) {}

std::optional<double> OpenCvPhotoFaceDetector::largestFaceArea(const QImage& image) const
{
    if (image.isNull())
        return std::nullopt;
    cv::CascadeClassifier* cascade = cascadeFor(m_cascadePath);
    if (!cascade) {
        std::call_once(m_missingCascadeWarning, [this] {
            qWarning("Face detection is off: the face cascade %s cannot be loaded", qPrintable(m_cascadePath));
        });
        return std::nullopt;
    }

    const double imageSide = std::sqrt(double(image.width()) * image.height());
    const double smallestFaceSide = std::sqrt(kSmallestRuledFaceArea) * imageSide;
    const double scale = std::max(1.0, kCascadeWindow * kWindowHeadroom / smallestFaceSide);
    const int width = std::max(1, int(std::lround(image.width() * scale)));
    const int height = std::max(1, int(std::lround(image.height() * scale)));
    std::optional<PhotoGrayRaster> gray = PhotoGrayRaster::render(image, width, height);
    if (!gray)
        return std::nullopt;

    try {
        const cv::Mat pixels(gray->height, gray->width, CV_8UC1, gray->pixels.data());
        std::vector<cv::Rect> faces;
        // Five overlapping hits per face rather than the default three: enlarged thumbnails show
        // the cascade many face-like shapes (a textured wall, a sun over hills), and a false
        // face lowers a photo's review threshold.
        cascade->detectMultiScale(pixels, faces, 1.1, kMinimumNeighbours);
        if (faces.empty())
            return std::nullopt;
        double largest = 0;
        for (const cv::Rect& face : faces)
            largest = std::max(largest, double(face.area()));
        return std::min(1.0, largest / (double(gray->width) * gray->height));
    } catch (const std::exception& error) {
        // A failed detection only means no face is known; the photo is still scored.
        qWarning("Face detection failed: %s", error.what());
        return std::nullopt;
    }
}
