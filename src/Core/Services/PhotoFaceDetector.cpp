#include "Core/Services/PhotoFaceDetector.h"

#include "Core/Services/PhotoGrayRaster.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtDebug>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

// The frontal-face cascade looks through a 24-pixel window, so a face narrower than that is
// never found. Small thumbnails are enlarged until a face covering a hundredth of the image
// (the smallest face the review rule distinguishes) spans the window with some room to spare.
constexpr double kCascadeWindow = 24;
constexpr double kSmallestRuledFaceArea = 0.01;
constexpr double kWindowHeadroom = 1.25;

// Eyes are looked for between these fractions of a face box's height, from its top, in the
// box enlarged (or reduced) to this width: the eye cascade's 20-pixel window then covers an eye
// of a face that filled only part of a small thumbnail.
constexpr double kEyeBandTop = 0.15;
constexpr double kEyeBandBottom = 0.6;
constexpr int kEyeSearchFaceWidth = 120;
constexpr int kEyeMinimumNeighbours = 3;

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

// Whether the eye cascade finds an eye in the upper part of `face`.
bool hasAnEye(const cv::Mat& gray, const cv::Rect& face, cv::CascadeClassifier& eyes)
{
    const int top = face.y + int(face.height * kEyeBandTop);
    const int bottom = face.y + int(std::ceil(face.height * kEyeBandBottom));
    const cv::Rect band = cv::Rect(face.x, top, face.width, bottom - top) & cv::Rect(0, 0, gray.cols, gray.rows);
    if (band.empty())
        return false;
    const double scale = double(kEyeSearchFaceWidth) / face.width;
    cv::Mat region;
    cv::resize(gray(band), region, cv::Size(), scale, scale, scale > 1 ? cv::INTER_LINEAR : cv::INTER_AREA);
    // An eye spans a tenth to a half of the face's width.
    const int smallest = region.cols / 10;
    const int largest = region.cols / 2;
    std::vector<cv::Rect> found;
    eyes.detectMultiScale(region, found, 1.1, kEyeMinimumNeighbours, 0, cv::Size(smallest, smallest),
                          cv::Size(largest, largest));
    return !found.empty();
}

// The image as the cascades search it: gray, at most maximumSearchSide pixels on its longer side.
std::optional<PhotoGrayRaster> searchRaster(const QImage& image)
{
    const double scale =
        std::min(1.0, double(PhotoFaceDetector::maximumSearchSide) / std::max(image.width(), image.height()));
    const int width = std::max(1, int(std::lround(image.width() * scale)));
    const int height = std::max(1, int(std::lround(image.height() * scale)));
    return PhotoGrayRaster::render(image, width, height);
}

// Boxes that `search(pixels, gray, found)` finds in the grey search copy of `image`; an OpenCV
// failure finds nothing, with a warning.
template <typename Search>
QList<QRectF> searchGray(const QImage& image, Search search)
{
    std::optional<PhotoGrayRaster> gray = searchRaster(image);
    if (!gray)
        return {};
    QList<QRectF> found;
    try {
        const cv::Mat pixels(gray->height, gray->width, CV_8UC1, gray->pixels.data());
        search(pixels, *gray, found);
    } catch (const std::exception& error) {
        qWarning("Face detection failed: %s", error.what());
        return {};
    }
    return found;
}

} // namespace

std::shared_ptr<const PhotoFaceDetector> PhotoFaceDetector::standard()
{
    static const std::shared_ptr<const PhotoFaceDetector> detector = std::make_shared<OpenCvPhotoFaceDetector>();
    return detector;
}

QString OpenCvPhotoFaceDetector::defaultCascadePath()
{
    return cascadeFolder() + QStringLiteral("/haarcascade_frontalface_default.xml");
}

QString OpenCvPhotoFaceDetector::defaultEyeCascadePath()
{
    return cascadeFolder() + QStringLiteral("/haarcascade_eye.xml");
}

OpenCvPhotoFaceDetector::OpenCvPhotoFaceDetector() : OpenCvPhotoFaceDetector(Options{}) {}

OpenCvPhotoFaceDetector::OpenCvPhotoFaceDetector(Options options) : m_options(std::move(options)) {}

bool OpenCvPhotoFaceDetector::cascades(cv::CascadeClassifier*& faces, cv::CascadeClassifier*& eyes) const
{
    const bool confirming = !m_options.eyeCascadePath.isEmpty();
    faces = cascadeFor(m_options.faceCascadePath);
    eyes = confirming ? cascadeFor(m_options.eyeCascadePath) : nullptr;
    if (!faces || (confirming && !eyes)) {
        std::call_once(m_missingCascadeWarning, [this, faces] {
            qWarning("Face detection is off: the cascade %s cannot be loaded",
                     qPrintable(faces ? m_options.eyeCascadePath : m_options.faceCascadePath));
        });
        return false;
    }
    return true;
}

QList<QRectF> OpenCvPhotoFaceDetector::faceBoxes(const QImage& image) const
{
    if (image.isNull())
        return {};
    cv::CascadeClassifier* faces = nullptr;
    cv::CascadeClassifier* eyes = nullptr;
    if (!cascades(faces, eyes))
        return {};
    return searchGray(image, [&](const cv::Mat& pixels, const PhotoGrayRaster& gray, QList<QRectF>& found) {
        std::vector<cv::Rect> boxes;
        faces->detectMultiScale(pixels, boxes, 1.1, m_options.minimumNeighbours);
        std::sort(boxes.begin(), boxes.end(),
                  [](const cv::Rect& a, const cv::Rect& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); });
        for (const cv::Rect& box : boxes) {
            if (eyes && !hasAnEye(pixels, box, *eyes))
                continue;
            found.append(QRectF(double(box.x) / gray.width, double(box.y) / gray.height, double(box.width) / gray.width,
                                double(box.height) / gray.height));
        }
    });
}

QList<QRectF> OpenCvPhotoFaceDetector::cascadeBoxes(const QImage& image, const QString& cascadePath,
                                                    int minimumNeighbours, bool mirrored) const
{
    if (image.isNull() || cascadePath.isEmpty())
        return {};
    cv::CascadeClassifier* cascade = cascadeFor(cascadePath);
    if (!cascade)
        return {};
    return searchGray(image, [&](const cv::Mat& pixels, const PhotoGrayRaster& gray, QList<QRectF>& found) {
        const auto collect = [&](const cv::Mat& searched, bool flipped) {
            std::vector<cv::Rect> boxes;
            cascade->detectMultiScale(searched, boxes, 1.1, minimumNeighbours);
            for (const cv::Rect& box : boxes) {
                const int x = flipped ? searched.cols - box.x - box.width : box.x;
                found.append(QRectF(double(x) / gray.width, double(box.y) / gray.height, double(box.width) / gray.width,
                                    double(box.height) / gray.height));
            }
        };
        collect(pixels, false);
        if (mirrored) {
            cv::Mat flipped;
            cv::flip(pixels, flipped, 1);
            collect(flipped, true);
        }
    });
}

QList<QRectF> OpenCvPhotoFaceDetector::headBoxes(const QImage& image) const
{
    QList<QRectF> heads = faceBoxes(image);
    heads += cascadeBoxes(image, m_options.profileCascadePath, m_options.minimumNeighbours, true);
    heads += cascadeBoxes(image, m_options.catFaceCascadePath, m_options.minimumNeighbours, false);
    return heads;
}

QList<QRectF> OpenCvPhotoFaceDetector::upperBodyBoxes(const QImage& image) const
{
    return cascadeBoxes(image, m_options.upperBodyCascadePath, m_options.minimumNeighbours, false);
}

std::optional<double> OpenCvPhotoFaceDetector::largestFaceArea(const QImage& image) const
{
    if (image.isNull())
        return std::nullopt;
    cv::CascadeClassifier* faces = nullptr;
    cv::CascadeClassifier* eyes = nullptr;
    if (!cascades(faces, eyes))
        return std::nullopt;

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
        std::vector<cv::Rect> boxes;
        faces->detectMultiScale(pixels, boxes, 1.1, m_options.minimumNeighbours);
        // Largest first, so the eyes are looked for only until a box is confirmed.
        std::sort(boxes.begin(), boxes.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
        for (const cv::Rect& box : boxes) {
            if (!eyes || hasAnEye(pixels, box, *eyes))
                return std::min(1.0, double(box.area()) / (double(gray->width) * gray->height));
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        // A failed detection only means no face is known; the photo is still scored.
        qWarning("Face detection failed: %s", error.what());
        return std::nullopt;
    }
}
