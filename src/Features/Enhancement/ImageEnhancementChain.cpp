#include "Features/Enhancement/ImageEnhancementChain.h"

#include "Core/Services/ImageColorControls.h"
#include "Core/Services/ImageRows.h"
#include "Core/Services/ImageUnsharpMask.h"
#include "Core/Services/Rec709Luma.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr float enhancementNeutralKelvin = 6500.0f;
// The highlight/shadow mask is worked out on a copy whose longest side is at most this, blurred
// by a fixed share of that side: the mask then looks the same at every picture size.
constexpr int enhancementMaskSide = 256;
constexpr double enhancementMaskBlurShare = 0.02;
constexpr double enhancementSharpenSigma = 1.0;

quint8 enhancementClampByte(double value)
{
    return quint8(std::clamp(std::lround(value), 0L, 255L));
}

QRgb enhancementPixel(QRgb original, int r, int g, int b)
{
    return (original & 0xff000000u) | (QRgb(r) << 16) | (QRgb(g) << 8) | QRgb(b);
}

// --- Temperature ------------------------------------------------------------------------------

using EnhancementMatrix = std::array<std::array<double, 3>, 3>;

EnhancementMatrix enhancementMultiply(const EnhancementMatrix& a, const EnhancementMatrix& b)
{
    EnhancementMatrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

// CIE XYZ (Y = 1) of the Planckian white at `kelvin`, by the cubic fit of Kim et al., valid from
// 1667 K to 25000 K.
std::array<double, 3> enhancementWhitePoint(double kelvin)
{
    const double t = std::clamp(kelvin, 1667.0, 25000.0);
    const double t2 = t * t, t3 = t2 * t;
    const double x = t <= 4000 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                               : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    const double x2 = x * x, x3 = x2 * x;
    double y;
    if (t <= 2222)
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    else if (t <= 4000)
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    return {x / y, 1.0, (1.0 - x - y) / y};
}

// Linear sRGB → linear sRGB: what lit the picture at 6500 K is shown as lit at `kelvin`.
EnhancementMatrix enhancementAdaptation(double kelvin)
{
    static constexpr EnhancementMatrix bradford{
        {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    static constexpr EnhancementMatrix bradfordInverse{
        {{0.9869929, -0.1470543, 0.1599627}, {0.4323053, 0.5183603, 0.0492912}, {-0.0085287, 0.0400428, 0.9684867}}};
    static constexpr EnhancementMatrix rgbToXyz{
        {{0.4124564, 0.3575761, 0.1804375}, {0.2126729, 0.7151522, 0.0721750}, {0.0193339, 0.1191920, 0.9503041}}};
    static constexpr EnhancementMatrix xyzToRgb{
        {{3.2404542, -1.5371385, -0.4985314}, {-0.9692660, 1.8760108, 0.0415560}, {0.0556434, -0.2040259, 1.0572252}}};
    const auto cone = [](const std::array<double, 3>& xyz) {
        std::array<double, 3> lms{};
        for (int i = 0; i < 3; ++i)
            lms[i] = bradford[i][0] * xyz[0] + bradford[i][1] * xyz[1] + bradford[i][2] * xyz[2];
        return lms;
    };
    const std::array<double, 3> from = cone(enhancementWhitePoint(enhancementNeutralKelvin));
    const std::array<double, 3> to = cone(enhancementWhitePoint(kelvin));
    EnhancementMatrix scale{};
    for (int i = 0; i < 3; ++i)
        scale[i][i] = to[i] / from[i];
    return enhancementMultiply(
        xyzToRgb,
        enhancementMultiply(bradfordInverse, enhancementMultiply(scale, enhancementMultiply(bradford, rgbToXyz))));
}

double enhancementDecode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double enhancementEncode(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// sRGB byte → linear light in 16 bits, and back from any 16-bit linear value; made once.
const std::array<quint16, 256>& enhancementToLinear()
{
    static const std::array<quint16, 256> table = [] {
        std::array<quint16, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[v] = quint16(std::lround(enhancementDecode(v / 255.0) * 65535.0));
        return t;
    }();
    return table;
}

// Linear light (16 bits) back to an sRGB byte through two 4096-entry tables that stay in the
// first-level cache: exact below 1/16, where the curve is steep, and in steps of 16 above it,
// where a step moves the result by less than a fifth of a level.
struct EnhancementEncodeTables {
    std::array<quint8, 4096> dark{};
    std::array<quint8, 4096> light{};
    quint8 operator()(int v) const
    {
        // Both reads stay in range, so the choice compiles to a select rather than a branch.
        const quint8 fine = dark[size_t(v & 4095)];
        const quint8 coarse = light[size_t(v >> 4)];
        return v < 4096 ? fine : coarse;
    }
};

const EnhancementEncodeTables& enhancementToEncoded()
{
    static const EnhancementEncodeTables tables = [] {
        EnhancementEncodeTables t;
        for (int i = 0; i < 4096; ++i) {
            t.dark[size_t(i)] = enhancementClampByte(enhancementEncode(i / 65535.0) * 255.0);
            t.light[size_t(i)] = enhancementClampByte(enhancementEncode((i * 16 + 8) / 65535.0) * 255.0);
        }
        return t;
    }();
    return tables;
}

// Step 2 as a per-pixel stage: linear light through the adaptation matrix and back.
struct EnhancementTemperatureStage {
    // 12 fractional bits: three 16-bit terms times at most ~2 stay inside 32 bits.
    std::array<std::array<int, 3>, 3> matrix{};
    const std::array<quint16, 256>& linear = enhancementToLinear();
    const EnhancementEncodeTables& encoded = enhancementToEncoded();

    explicit EnhancementTemperatureStage(float kelvin)
    {
        const EnhancementMatrix m = enhancementAdaptation(kelvin);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                matrix[i][j] = int(std::lround(std::clamp(m[i][j], -4.0, 4.0) * 4096.0));
    }

    void operator()(int& r, int& g, int& b) const
    {
        const int lr = linear[size_t(r)], lg = linear[size_t(g)], lb = linear[size_t(b)];
        const auto channel = [&](const std::array<int, 3>& w) {
            return int(encoded(std::clamp((w[0] * lr + w[1] * lg + w[2] * lb + 2048) >> 12, 0, 65535)));
        };
        r = channel(matrix[0]);
        g = channel(matrix[1]);
        b = channel(matrix[2]);
    }
};

// --- Highlights and shadows -------------------------------------------------------------------

// The luma in `mask` becomes its blurred self, at the same size.
void enhancementToneMask(cv::Mat& mask)
{
    const int longest = std::max(mask.cols, mask.rows);
    const double scale = std::min(1.0, double(enhancementMaskSide) / longest);
    cv::Mat small;
    if (scale < 1.0) {
        const cv::Size size(std::max(1, int(std::lround(mask.cols * scale))),
                            std::max(1, int(std::lround(mask.rows * scale))));
        cv::resize(mask, small, size, 0, 0, cv::INTER_AREA);
    } else {
        small = mask.clone();
    }
    const double sigma = std::max(0.5, enhancementMaskBlurShare * std::max(small.cols, small.rows));
    cv::GaussianBlur(small, small, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
    cv::resize(small, mask, mask.size(), 0, 0, cv::INTER_LINEAR);
}

// Step 3 over the whole picture. `luma` holds the picture's luma on entry; on return it holds
// the luma of the result when `keepLuma` asks for it (the next step needs it).
void applyHighlightsShadows(const ImageRows& image, float highlights, float shadows, cv::Mat& luma, bool keepLuma)
{
    // Highlights below 1 bend bright areas down; shadows above 0 bend dark areas up. Each curve
    // keeps black and white and is weighted by how bright (or dark) the neighbourhood is.
    const double darken = std::clamp(1.0 - double(highlights), -1.0, 1.0);
    const double lift = std::clamp(double(shadows), -1.0, 1.0);
    const auto bend = [](double x, double amount) {
        const double exponent = 1.0 + 2.0 * std::abs(amount);
        return amount >= 0 ? 1.0 - std::pow(1.0 - x, exponent) : std::pow(x, exponent);
    };
    std::array<double, 256> shadowShift{}, highlightShift{};
    for (int v = 0; v < 256; ++v) {
        const double x = v / 255.0;
        shadowShift[v] = bend(x, lift) - x;
        highlightShift[v] = bend(x, -darken) - x;
    }
    std::vector<quint8> table(256 * 256);
    for (int m = 0; m < 256; ++m) {
        const double bright = m / 255.0;
        const double shadowWeight = (1.0 - bright) * (1.0 - bright);
        const double highlightWeight = bright * bright;
        for (int v = 0; v < 256; ++v)
            table[size_t(m) * 256 + size_t(v)] = enhancementClampByte(
                (v / 255.0 + shadowWeight * shadowShift[v] + highlightWeight * highlightShift[v]) * 255.0);
    }

    enhancementToneMask(luma);
    forEachImageRow(image, [&](int y) {
        QRgb* row = image.row(y);
        quint8* weights = luma.ptr<quint8>(y);
        for (int x = 0; x < image.width; ++x) {
            const quint8* curve = table.data() + size_t(weights[x]) * 256;
            const QRgb p = row[x];
            const int r = curve[qRed(p)], g = curve[qGreen(p)], b = curve[qBlue(p)];
            row[x] = enhancementPixel(p, r, g, b);
            if (keepLuma) // the weight of this pixel is read; its place takes the new luma
                weights[x] = quint8(Rec709Luma::of(r, g, b));
        }
    });
}

} // namespace

namespace ImageEnhancementChain {

QList<Step> steps(const ImageEnhancementSettings& settings)
{
    const ImageEnhancementSettings s = settings.sanitized();
    QList<Step> list{Step::ColorControls};
    if (s.temperature != enhancementNeutralKelvin)
        list.append(Step::Temperature);
    if (s.highlights != 1.0f || s.shadows != 0.0f)
        list.append(Step::HighlightsShadows);
    if (s.sharpness > 0.0f)
        list.append(Step::Sharpening);
    return list;
}

QImage apply(QImage image, const ImageEnhancementSettings& settings)
{
    if (image.isNull())
        return {};
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != format)
        image = image.convertToFormat(format);
    if (image.isNull())
        return {};
    const ImageEnhancementSettings s = settings.sanitized();
    const QList<Step> plan = steps(s);
    const bool tones = plan.contains(Step::HighlightsShadows);
    const bool sharpens = plan.contains(Step::Sharpening);
    const ColorControls::Stage color = ColorControls{s.brightness, s.contrast, s.saturation}.stage();
    const std::optional<EnhancementTemperatureStage> temperature =
        plan.contains(Step::Temperature) ? std::optional<EnhancementTemperatureStage>(s.temperature) : std::nullopt;
    const ImageRows pixels(image);

    // Steps 1 and 2 in one pass over the pixels, which also leaves the luma the later steps
    // work from: every full pass over a large photo costs about as much as the arithmetic.
    cv::Mat luma;
    const bool needsLuma = tones || sharpens;
    if (needsLuma)
        luma.create(pixels.height, pixels.width, CV_8UC1);
    if (color.isActive() || temperature || needsLuma) {
        forEachImageRow(pixels, [&](int y) {
            // Local copies: the byte stores of the luma row could otherwise alias the stages, and
            // the compiler would read their switches and tables anew for every pixel.
            const ColorControls::Stage localColor = color;
            const std::optional<EnhancementTemperatureStage> localTemperature = temperature;
            const bool colorActive = localColor.isActive();
            const bool adapts = localTemperature.has_value();
            QRgb* row = pixels.row(y);
            quint8* lumaRow = needsLuma ? luma.ptr<quint8>(y) : nullptr;
            const int width = pixels.width;
            for (int x = 0; x < width; ++x) {
                const QRgb p = row[x];
                int r = qRed(p), g = qGreen(p), b = qBlue(p);
                if (colorActive)
                    localColor(r, g, b);
                if (adapts)
                    (*localTemperature)(r, g, b);
                row[x] = enhancementPixel(p, r, g, b);
                if (lumaRow)
                    lumaRow[x] = quint8(Rec709Luma::of(r, g, b));
            }
        });
    }
    if (tones)
        applyHighlightsShadows(pixels, s.highlights, s.shadows, luma, sharpens);
    if (sharpens) {
        ImageRows lumaRows;
        lumaRows.bits = luma.data;
        lumaRows.stride = qsizetype(luma.step);
        lumaRows.width = luma.cols;
        lumaRows.height = luma.rows;
        UnsharpMask{enhancementSharpenSigma, double(s.sharpness)}.apply(pixels, lumaRows);
    }
    return image;
}

} // namespace ImageEnhancementChain
