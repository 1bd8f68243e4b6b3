#include "Core/Services/JpegBudgetFit.h"

#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/ProcessingError.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

constexpr double fullChromaQuality = 0.9;

// The trials of one picture size, counted.
class BudgetFitEncodings {
public:
    explicit BudgetFitEncodings(const QImage& image, JpegBudgetFit::Result& counts) : m_image(image), m_counts(counts)
    {
    }

    QByteArray at(double fraction, QSize chromaBlock)
    {
        ++m_counts.trialCount;
        QByteArray bytes = JpegCodec::encodeFitted(m_image, fraction, chromaBlock);
        if (bytes.isEmpty())
            throw ProcessingError::unableToWrite();
        return bytes;
    }

    // The two ends of the range, encoded side by side on two threads.
    std::pair<QByteArray, QByteArray> ends(double low, QSize lowChroma, double high, QSize highChroma)
    {
        // The task reads this object's picture (waited for below) rather than keep a copy that
        // could outlive the wait on the pool's thread.
        QFuture<QByteArray> highFuture =
            QtConcurrent::run([this, high, highChroma] { return JpegCodec::encodeFitted(m_image, high, highChroma); });
        QByteArray lowBytes = at(low, lowChroma);
        ++m_counts.trialCount;
        QByteArray highBytes = highFuture.result();
        if (highBytes.isEmpty())
            throw ProcessingError::unableToWrite();
        return {lowBytes, highBytes};
    }

    // Ten bisection steps between `low` (whose encoding `atLow` fits) and `high`: the encoding
    // at the highest quality that fitted, and that quality.
    std::pair<QByteArray, double> bisect(double low, double high, QByteArray atLow, qint64 budget, QSize chromaBlock)
    {
        for (int step = 0; step < 10; ++step) {
            const double middle = (low + high) / 2;
            QByteArray trial = at(middle, chromaBlock);
            if (trial.size() <= budget) {
                atLow = std::move(trial);
                low = middle;
            } else {
                high = middle;
            }
        }
        return {atLow, low};
    }

private:
    QImage m_image;
    JpegBudgetFit::Result& m_counts;
};

} // namespace

QImage JpegBudgetFit::redrawn(const QImage& source, const QSize& size)
{
    const QImage scaled =
        size == source.size() ? source : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ImageFileWriter::flattenedOnWhite(scaled);
}

QSize JpegBudgetFit::reducedSize(const QSize& size)
{
    return QSize(qMax(int(std::floor(size.width() * 0.85)), 1), qMax(int(std::floor(size.height() * 0.85)), 1));
}

QSize JpegBudgetFit::firstPossibleSize(QSize size, qint64 budget, bool grey, std::optional<QSize> chromaBlock)
{
    // Both ends of a size's trials are ruled out: the lower bound of the finer sampling is the
    // larger, so the coarser one's decides.
    const QSize searched = chromaBlock.value_or(JpegCodec::halfChroma);
    const QSize highest = chromaBlock.value_or(JpegCodec::fullChroma);
    const auto possible = [&](QSize at) {
        return std::min(JpegCodec::encodedBytesAtLeast(at, grey, searched),
                        JpegCodec::encodedBytesAtLeast(at, grey, highest))
               <= budget;
    };
    while (!possible(size)) {
        const QSize next = reducedSize(size);
        if (next == size)
            break; // the search's own end, where it gives up
        size = next;
    }
    return size;
}

JpegBudgetFit::Result JpegBudgetFit::fit(QImage source, qint64 budget, std::optional<QSize> chromaBlock)
{
    if (budget < 1)
        throw ProcessingError::invalidImageDimensions();
    if (source.isNull())
        throw ProcessingError::unableToWrite();
    // Laying the picture on white before scaling it gives the pixels of scaling it first (the
    // white is the same everywhere), so every size is drawn from the one flattened source.
    ImageFileWriter::flattenOnWhite(source);
    if (source.isNull())
        throw ProcessingError::unableToWrite();
    Result result;
    const bool grey = source.format() == QImage::Format_Grayscale8;
    QImage current = source;
    if (const QSize first = firstPossibleSize(source.size(), budget, grey, chromaBlock); first != source.size())
        current = redrawn(source, first);
    if (current.isNull())
        throw ProcessingError::unableToWrite();
    for (;;) {
        {
            BudgetFitEncodings encodings(current, result);
            const QSize searched = chromaBlock.value_or(JpegCodec::halfChroma);
            const auto [lowest, highest] =
                encodings.ends(0.05, searched, 0.98, chromaBlock.value_or(JpegCodec::fullChroma));
            if (highest.size() <= budget) {
                result.bytes = highest;
                break;
            }
            if (lowest.size() <= budget) {
                auto [best, quality] = encodings.bisect(0.05, 0.98, lowest, budget, searched);
                // From 0.9 up the colour keeps its full resolution, as whole-quality encodings do,
                // when the budget still allows 0.9 that way; a photo's own sampling is kept.
                if (!chromaBlock && quality >= fullChromaQuality) {
                    QByteArray full = encodings.at(fullChromaQuality, JpegCodec::fullChroma);
                    if (full.size() <= budget)
                        best = encodings.bisect(fullChromaQuality, 0.98, std::move(full), budget, JpegCodec::fullChroma)
                                   .first;
                }
                result.bytes = best;
                break;
            }
        } // the trials and their hold on this size go before a smaller one is drawn
        QSize next = reducedSize(current.size());
        if (next == current.size())
            throw ProcessingError::unableToWrite();
        next = firstPossibleSize(next, budget, grey, chromaBlock);
        current = QImage(); // the larger picture goes before the smaller one is drawn
        current = redrawn(source, next);
        if (current.isNull())
            throw ProcessingError::unableToWrite();
    }
    if (result.bytes.isEmpty() || result.bytes.size() > budget)
        throw ProcessingError::unableToWrite();
    result.pixelSize = current.size();
    return result;
}
