#include "Features/Enhancement/SmartErase/ClassicalInpaintingModel.h"

#include "Features/Enhancement/SmartErase/ExemplarFill.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Patches need room to be found; on a sliver the fast method is the only sensible one.
constexpr int kPatchMinimumSide = 16;
// The least context kept around a hole's box on each side, in canvas pixels.
constexpr int kNeighbourhoodMargin = 48;

cv::Mat fillMatOf(QImage& image, int type)
{
    return cv::Mat(image.height(), image.width(), type, image.bits(), size_t(image.bytesPerLine()));
}

cv::Mat fillMatOf(const QImage& image, int type)
{
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

// The whole pixels inside `rect`: bars on a fractional edge are never taken as picture.
QRect fillInnerPixels(const QRectF& rect, const QSize& bounds)
{
    constexpr double slack = 1e-6;
    const int left = int(std::ceil(rect.left() - slack));
    const int top = int(std::ceil(rect.top() - slack));
    const int right = int(std::floor(rect.right() + slack));
    const int bottom = int(std::floor(rect.bottom() + slack));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), bounds));
}

} // namespace

ClassicalInpaintingModel::ClassicalInpaintingModel(QList<ImageInput> inputs, QList<QString> outputs)
    : m_inputs(std::move(inputs)), m_outputs(std::move(outputs))
{
}

std::optional<InpaintingModel::ImageInput> ClassicalInpaintingModel::imageInput(const QString& name) const
{
    for (const ImageInput& input : m_inputs)
        if (input.name == name)
            return input;
    return std::nullopt;
}

QList<QString> ClassicalInpaintingModel::imageOutputs() const
{
    return m_outputs;
}

QHash<QString, QImage> ClassicalInpaintingModel::predict(const Request& request) const
{
    const auto colour = std::find_if(m_inputs.cbegin(), m_inputs.cend(),
                                     [](const ImageInput& i) { return i.format == PixelFormat::rgb; });
    const auto grey = std::find_if(m_inputs.cbegin(), m_inputs.cend(),
                                   [](const ImageInput& i) { return i.format == PixelFormat::grey; });
    if (colour == m_inputs.cend() || grey == m_inputs.cend() || m_outputs.isEmpty())
        throw std::runtime_error("the model's interface has no picture, mask or output");
    const QImage picture = request.inputs.value(colour->name).convertToFormat(QImage::Format_RGB888);
    const QImage mask = request.inputs.value(grey->name).convertToFormat(QImage::Format_Grayscale8);
    if (picture.isNull() || mask.size() != picture.size())
        throw std::runtime_error("the model's picture and mask are not of one size");
    return {{m_outputs.first(), fill(picture, mask, fillInnerPixels(request.content, picture.size()))}};
}

QImage ClassicalInpaintingModel::fill(const QImage& picture, const QImage& mask, const QRect& content)
{
    QImage result = picture.convertToFormat(QImage::Format_RGB888);
    const QRect area = content.intersected(result.rect());
    if (area.isEmpty())
        return result;
    const QImage greyMask = mask.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat marks;
    cv::threshold(fillMatOf(greyMask, CV_8UC1)(cv::Rect(area.x(), area.y(), area.width(), area.height())), marks, 127,
                  255, cv::THRESH_BINARY);
    if (cv::countNonZero(marks) == 0)
        return result;
    // The fill's cost grows with the pixels it searches: a small hole on a large canvas (a short
    // stroke whose region was scaled up) searches its own neighbourhood, which is also where
    // the best patches for it lie.
    const cv::Rect box = cv::boundingRect(marks);
    const int margin = std::max({box.width, box.height, kNeighbourhoodMargin});
    const cv::Rect local = (box - cv::Point(margin, margin) + cv::Size(2 * margin, 2 * margin))
                           & cv::Rect(0, 0, area.width(), area.height());
    const cv::Rect roi = local + cv::Point(area.x(), area.y());
    cv::Mat whole = fillMatOf(result, CV_8UC3);
    cv::Mat region = whole(roi);
    cv::Mat hole = marks(local);
    const int holePixels = cv::countNonZero(hole);
    // Nothing to fill it from.
    if (holePixels == int(hole.total()))
        return result;
    const QRect searched(roi.x, roi.y, roi.width, roi.height);

    cv::Mat distance;
    cv::distanceTransform(hole, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    double widest = 0;
    cv::minMaxLoc(distance, nullptr, &widest);
    cv::Mat filled;
    if (widest <= thinHoleRadius || searched.width() < kPatchMinimumSide || searched.height() < kPatchMinimumSide) {
        cv::inpaint(region, hole, filled, thinHoleRadius, cv::INPAINT_TELEA);
    } else {
        filled = region.clone();
        if (!ExemplarFill::fill(filled, hole, distance))
            cv::inpaint(region, hole, filled, thinHoleRadius, cv::INPAINT_TELEA);
    }
    // Only hole pixels change; what was known stays exactly as it was.
    filled.copyTo(region, hole);
    return result;
}
