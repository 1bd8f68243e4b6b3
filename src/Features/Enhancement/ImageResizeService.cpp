#include "Features/Enhancement/ImageResizeService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"

#include <QTransform>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
constexpr int resizeJpegQuality = 90;

// The part `rect` of `picture` scaled to exactly width × height: area averaging when it
// shrinks, cubic when it grows. Read in place (no copy of the cut-out); transparent pictures are
// scaled premultiplied so edges do not darken. `picture` is converted where it lies.
QImage scaledExactly(QImage& picture, const QRect& rect, int width, int height)
{
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    picture.convertTo(format);
    if (picture.isNull())
        return {};
    if (rect.size() == QSize(width, height))
        return picture.copy(rect);
    QImage target(width, height, format);
    if (target.isNull())
        return {};
    const cv::Mat whole(picture.height(), picture.width(), CV_8UC4, const_cast<uchar*>(picture.constBits()),
                        size_t(picture.bytesPerLine()));
    const cv::Mat from = whole(cv::Rect(rect.x(), rect.y(), rect.width(), rect.height()));
    cv::Mat to(target.height(), target.width(), CV_8UC4, target.bits(), size_t(target.bytesPerLine()));
    const bool shrinks = qint64(width) * height < qint64(rect.width()) * rect.height();
    cv::resize(from, to, to.size(), 0, 0, shrinks ? cv::INTER_AREA : cv::INTER_CUBIC);
    return target;
}

// The pixels of a picture reduced from `full` to `reduced` that stand for `rect` of the full
// picture: each edge at the nearest whole reduced pixel, so a box edge inside a reduced pixel
// gains or loses at most half of it.
QRect reducedRect(const QRect& rect, const QSize& full, const QSize& reduced)
{
    const double sx = double(reduced.width()) / full.width(), sy = double(reduced.height()) / full.height();
    const auto edge = [](double exact, int length) { return std::clamp(int(std::lround(exact)), 0, length); };
    const int left = edge(rect.left() * sx, reduced.width());
    const int top = edge(rect.top() * sy, reduced.height());
    const int right = edge((rect.right() + 1) * sx, reduced.width());
    const int bottom = edge((rect.bottom() + 1) * sy, reduced.height());
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}
} // namespace

ImageResizeService::ImageResizeService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

QString ImageResizeService::run(const std::function<FileExportService()>& outputFolder, const Job& job)
{
    std::optional<ImageResizeService> service;
    try {
        service.emplace(outputFolder());
    } catch (const ProcessingError&) {
        throw;
    } catch (const std::exception&) {
        // A folder that cannot be made is a write failure, whatever the typed size.
        throw ProcessingError::unableToWrite();
    }
    return service->resize(job);
}

QString ImageResizeService::resize(const Job& job) const
{
    if (job.width < 1 || job.width > maximumDimension || job.height < 1 || job.height > maximumDimension)
        throw ProcessingError::invalidImageDimensions();
    const int turns = job.rotationTurns & 3;
    const bool sideways = turns == 1 || turns == 3;
    const int width = int(sideways ? job.height : job.width), height = int(sideways ? job.width : job.height);
    // The box is carried back into the unturned picture and scaled there to the turned-back
    // size; only the small result is turned. The same pixels as turning the whole photo first,
    // without a full-size turned copy.
    QImage upright;
    QRect rect;
    if (const std::optional<QSize> full = ImageFileRenderer::uprightPixelSize(job.inputPath)) {
        // The photo is decoded only as large as the box needs to give the output.
        const QRect fullRect = sourceRect(*full, turns, job.box);
        if (fullRect.isEmpty())
            throw ProcessingError::unableToWrite();
        const double scale = std::max(double(width) / fullRect.width(), double(height) / fullRect.height());
        upright = ImageFileRenderer::normalizedImageCovering(
            job.inputPath, scale >= 1.0
                               ? QSize()
                               : QSize(int(std::ceil(full->width() * scale)), int(std::ceil(full->height() * scale))));
        rect = upright.size() == *full ? fullRect : reducedRect(fullRect, *full, upright.size());
    } else {
        upright = ImageFileRenderer::normalizedImage(job.inputPath);
        rect = sourceRect(upright.size(), turns, job.box);
    }
    if (rect.isEmpty())
        throw ProcessingError::unableToWrite();
    const QImage scaled = scaledExactly(upright, rect, width, height);
    upright = QImage();
    const QImage output = rotate(scaled, turns);
    if (output.isNull())
        throw ProcessingError::unableToWrite();
    const QString path = m_exporter.uniqueFilePath(outputWord, QStringLiteral("jpg"));
    ImageFileWriter::write(output, StillImageFormat::Jpeg, resizeJpegQuality, path);
    return path;
}

QImage ImageResizeService::rotate(const QImage& image, int quarterTurns)
{
    const int turns = quarterTurns & 3;
    if (turns == 0)
        return image;
    return image.transformed(QTransform().rotate(90.0 * turns));
}

QRect ImageResizeService::sourceRect(const QSize& uprightSize, int quarterTurns, const CropBox& box)
{
    const int turns = quarterTurns & 3;
    const int w = uprightSize.width(), h = uprightSize.height();
    const bool sideways = turns == 1 || turns == 3;
    const double turnedWidth = sideways ? h : w, turnedHeight = sideways ? w : h;
    const auto edge = [](double value, double length, bool up) {
        // Fractions such as 0.05 + 0.9 carry rounding noise; an edge within a millionth of a
        // pixel of a whole one is that pixel, not the next.
        double exact = value * length;
        if (std::abs(exact - std::round(exact)) < 1e-6)
            exact = std::round(exact);
        const double pixels = up ? std::ceil(exact) : std::floor(exact);
        return int(std::clamp(pixels, 0.0, length));
    };
    const int left = edge(box.origin.x(), turnedWidth, false);
    const int top = edge(box.origin.y(), turnedHeight, false);
    const int right = edge(box.origin.x() + box.size.width(), turnedWidth, true);
    const int bottom = edge(box.origin.y() + box.size.height(), turnedHeight, true);
    if (right <= left || bottom <= top)
        return {};
    // Turned pixel (x', y') comes from (y', H-1-x') after one turn, (W-1-x', H-1-y') after two
    // and (W-1-y', x') after three; the half-open ranges map accordingly.
    switch (turns) {
    case 1:
        return QRect(QPoint(top, h - right), QPoint(bottom - 1, h - left - 1));
    case 2:
        return QRect(QPoint(w - right, h - bottom), QPoint(w - left - 1, h - top - 1));
    case 3:
        return QRect(QPoint(w - bottom, left), QPoint(w - top - 1, right - 1));
    default:
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
}
