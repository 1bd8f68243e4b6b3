#include "Core/Services/ImageConversionService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/JpegBudgetFit.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/ProcessingError.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <limits>

namespace {

QMutex& pdfMakerMutex()
{
    static QMutex mutex;
    return mutex;
}

ImageConversionService::PDFMaker& installedPDFMaker()
{
    static ImageConversionService::PDFMaker maker;
    return maker;
}

ImageConversionService::PDFMaker currentPDFMaker()
{
    QMutexLocker lock(&pdfMakerMutex());
    return installedPDFMaker();
}

// The picture a byte-budget search starts from. When the budget rules out the file's own size
// (and maybe more: see JpegBudgetFit::firstPossibleSize), the file is decoded only as large as
// the first size that can fit, reduced while it is read where the format allows: a huge PNG is
// never held whole, nor encoded at sizes that cannot fit.
QImage budgetSearchSource(const QString& path, qint64 budget, std::optional<QSize> chromaBlock)
{
    const std::optional<QSize> full = ImageFileRenderer::uprightPixelSize(path);
    QSize first = full ? JpegBudgetFit::firstPossibleSize(*full, budget, false, chromaBlock) : QSize();
    if (!full || first == *full)
        return ImageFileRenderer::normalizedImage(path);
    const QImage covering = ImageFileRenderer::normalizedImageCovering(path, first);
    // Reduced decodes come out in colour; a grey picture is one read whole, whose lower bound
    // may keep a larger size.
    if (covering.format() == QImage::Format_Grayscale8)
        first = JpegBudgetFit::firstPossibleSize(*full, budget, true, chromaBlock);
    return covering.size() == first ? covering
                                    : covering.scaled(first, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

ImageConversionService::ImageConversionService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

QString ImageConversionService::outputPath(const QString& word, const QString& extension) const
{
    QString safeWord = word;
    safeWord.replace(u'/', u'-');
    return m_exporter.uniqueFilePath(safeWord, extension);
}

QStringList ImageConversionService::compress(const QStringList& paths, CompressionLevel level,
                                             const BatchControl& control) const
{
    const int quality = JpegCodec::qualityFromFraction(CompressionLevels::quality(level));
    QImage spare; // the previous photo's pixels, lent to the next one of its size
    return OutputBatch::run(paths, control, [&](const QString& path) {
        // An upright JPEG goes from decoder to encoder row by row, the two side by side.
        if (const std::optional<QByteArray> bytes = ImageFileRenderer::uprightJpegRecompressed(path, quality)) {
            const QString output = outputPath(QStringLiteral("compressed"), QStringLiteral("jpg"));
            ImageFileWriter::writeBytes(output, *bytes);
            return output;
        }
        QImage image = ImageFileRenderer::normalizedImage(path, &spare);
        ImageFileWriter::flattenOnWhite(image); // in place: no second frame for the encoder
        const QString output = outputPath(QStringLiteral("compressed"), QStringLiteral("jpg"));
        ImageFileWriter::write(image, StillImageFormat::Jpeg, quality, output);
        spare = std::move(image);
        return output;
    });
}

QStringList ImageConversionService::compress(const QStringList& paths, qint64 targetByteCount,
                                             const BatchControl& control) const
{
    return OutputBatch::run(paths, control, [&](const QString& path) { return compress(path, targetByteCount); });
}

QString ImageConversionService::compress(const QString& path, qint64 targetByteCount) const
{
    if (targetByteCount < 1)
        throw ProcessingError::invalidImageDimensions();
    QByteArray bytes;
    {
        // The decoded picture and every trial encoding go before the file is written.
        const std::optional<QSize> chromaBlock = ImageFileRenderer::uprightChromaSampling(path);
        bytes = JpegBudgetFit::fit(budgetSearchSource(path, targetByteCount, chromaBlock), targetByteCount, chromaBlock)
                    .bytes;
    }
    const QString output = outputPath(QStringLiteral("compressed"), QStringLiteral("jpg"));
    ImageFileWriter::writeBytes(output, bytes);
    return output;
}

QString ImageConversionService::convert(const QString& path, ImageOutputFormat format) const
{
    struct Written {
        StillImageFormat format;
        std::optional<int> quality;
        const char* extension;
    };
    Written target{StillImageFormat::Jpeg, 85, "jpg"};
    switch (format) {
    case ImageOutputFormat::Jpeg:
        break;
    case ImageOutputFormat::Png:
        target = {StillImageFormat::Png, std::nullopt, "png"};
        break;
    case ImageOutputFormat::Heic:
        target = {StillImageFormat::Heic, 85, "heic"};
        break;
    case ImageOutputFormat::Pdf: {
        const PDFMaker maker = currentPDFMaker();
        if (!maker)
            throw ProcessingError::unableToWrite();
        return maker({path}, conversionPDFLayout(), m_exporter);
    }
    }
    QImage image = ImageFileRenderer::normalizedImage(path);
    if (target.format == StillImageFormat::Jpeg)
        ImageFileWriter::flattenOnWhite(image); // in place: no second frame for the encoder
    const QString output = outputPath(QStringLiteral("converted"), QString::fromLatin1(target.extension));
    ImageFileWriter::write(image, target.format, target.quality, output);
    return output;
}

bool ImageConversionService::canConvert(ImageOutputFormat format)
{
    switch (format) {
    case ImageOutputFormat::Pdf:
        return bool(currentPDFMaker());
    case ImageOutputFormat::Heic:
        return ImageFileWriter::canWrite(StillImageFormat::Heic);
    case ImageOutputFormat::Jpeg:
    case ImageOutputFormat::Png:
        return true;
    }
    return false;
}

void ImageConversionService::installPDFMaker(PDFMaker maker)
{
    QMutexLocker lock(&pdfMakerMutex());
    installedPDFMaker() = std::move(maker);
}

ImagePDFLayout ImageConversionService::conversionPDFLayout()
{
    return ImagePDFLayout{ImagePDFLayout::Paper::Original, 0, ImagePDFLayout::Quality::SuitableForSharing};
}

std::optional<qint64> ImageConversionService::targetByteCount(const QString& text, qint64 bytesPerUnit)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || bytesPerUnit <= 0)
        return std::nullopt;
    QStringView whole, fraction;
    qsizetype point = -1;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c == u'.') {
            if (point >= 0)
                return std::nullopt;
            point = i;
        } else if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    if (point < 0) {
        whole = trimmed;
    } else {
        whole = QStringView(trimmed).left(point);
        fraction = QStringView(trimmed).mid(point + 1);
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;

    // Exact arithmetic: the whole part times the unit, plus floor(0.fraction × unit) worked
    // from the last digit back, since floor((n + t) / 10) = floor((n + floor(t)) / 10).
    using Wide = __int128;
    constexpr Wide limit = std::numeric_limits<qint64>::max();
    while (!whole.isEmpty() && whole.front() == u'0')
        whole = whole.mid(1);
    if (whole.size() > 19) // at least 10^19, beyond any 64-bit product
        return std::nullopt;
    Wide integer = 0;
    for (QChar c : whole)
        integer = integer * 10 + (c.unicode() - u'0');
    const Wide unit = bytesPerUnit;
    Wide fractional = 0;
    for (qsizetype i = fraction.size() - 1; i >= 0; --i)
        fractional = (unit * (fraction[i].unicode() - u'0') + fractional) / 10;
    const Wide product = integer * unit + fractional;
    if (product < 1 || product >= limit)
        return std::nullopt;
    return qint64(product);
}
