#pragma once

// How close a filled hole comes to the pixels it hid: SSIM (Gaussian window of σ 1.5, on the
// luma, the usual constants for 8-bit pictures) averaged over the hole's pixels, and PSNR of the
// three colour channels over the same pixels. The SSIM windows see the pixels around the hole
// too, so a fill whose edge does not meet its surroundings is marked down as well.

#include <QImage>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <optional>

namespace HoleSimilarity {

struct Figures {
    double ssim = 0;
    double psnr = 0;
};

// `truth` and `filled` of the same size (any format), `mask` the same size, 128 or more marking the
// hole. None when the sizes differ or nothing is marked.
inline std::optional<Figures> measure(const QImage& truth, const QImage& filled, const QImage& mask)
{
    if (truth.size() != filled.size() || truth.size() != mask.size() || truth.isNull())
        return std::nullopt;
    const QImage a = truth.convertToFormat(QImage::Format_RGB888);
    const QImage b = filled.convertToFormat(QImage::Format_RGB888);
    const QImage m = mask.convertToFormat(QImage::Format_Grayscale8);
    const auto matOf = [](const QImage& image, int type) {
        return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                       size_t(image.bytesPerLine()));
    };
    cv::Mat hole;
    cv::threshold(matOf(m, CV_8UC1), hole, 127, 255, cv::THRESH_BINARY);
    if (cv::countNonZero(hole) == 0)
        return std::nullopt;

    // Only the hole and the reach of the SSIM window around it take part.
    cv::Rect box = cv::boundingRect(hole);
    box = (box - cv::Point(8, 8) + cv::Size(16, 16)) & cv::Rect(0, 0, a.width(), a.height());
    const cv::Mat ra = matOf(a, CV_8UC3)(box);
    const cv::Mat rb = matOf(b, CV_8UC3)(box);
    const cv::Mat rh = hole(box);

    cv::Mat diff;
    cv::absdiff(ra, rb, diff);
    diff.convertTo(diff, CV_64FC3);
    diff = diff.mul(diff);
    double squared = 0;
    for (int y = 0; y < rh.rows; ++y) {
        const auto* d = diff.ptr<cv::Vec3d>(y);
        const uchar* in = rh.ptr<uchar>(y);
        for (int x = 0; x < rh.cols; ++x)
            if (in[x])
                squared += d[x][0] + d[x][1] + d[x][2];
    }
    const double mse = squared / (3.0 * cv::countNonZero(rh));
    Figures figures;
    figures.psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;

    cv::Mat ga, gb;
    cv::cvtColor(ra, ga, cv::COLOR_RGB2GRAY);
    cv::cvtColor(rb, gb, cv::COLOR_RGB2GRAY);
    ga.convertTo(ga, CV_64F);
    gb.convertTo(gb, CV_64F);
    const auto blur = [](const cv::Mat& in) {
        cv::Mat out;
        cv::GaussianBlur(in, out, cv::Size(11, 11), 1.5, 1.5, cv::BORDER_REFLECT);
        return out;
    };
    const double c1 = std::pow(0.01 * 255, 2);
    const double c2 = std::pow(0.03 * 255, 2);
    const cv::Mat mu1 = blur(ga), mu2 = blur(gb);
    const cv::Mat mu11 = mu1.mul(mu1), mu22 = mu2.mul(mu2), mu12 = mu1.mul(mu2);
    const cv::Mat s11 = blur(ga.mul(ga)) - mu11;
    const cv::Mat s22 = blur(gb.mul(gb)) - mu22;
    const cv::Mat s12 = blur(ga.mul(gb)) - mu12;
    cv::Mat numerator = (2 * mu12 + c1).mul(2 * s12 + c2);
    cv::Mat denominator = (mu11 + mu22 + c1).mul(s11 + s22 + c2);
    cv::Mat map;
    cv::divide(numerator, denominator, map);
    figures.ssim = cv::mean(map, rh)[0];
    return figures;
}

} // namespace HoleSimilarity
