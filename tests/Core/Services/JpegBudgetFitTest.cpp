#include "Core/Services/JpegBudgetFit.h"

#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/ProcessingError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The search written out step by step, one encoding per trial: the reference the search
// must match byte for byte.
QByteArray plainBisection(const QImage& image, double low, double high, QByteArray best, qint64 budget, QSize chroma,
                          double* quality = nullptr)
{
    for (int i = 0; i < 10; ++i) {
        const double middle = (low + high) / 2;
        const QByteArray trial = JpegCodec::encodeFitted(image, middle, chroma);
        if (trial.size() <= budget) {
            best = trial;
            low = middle;
        } else {
            high = middle;
        }
    }
    if (quality)
        *quality = low;
    return best;
}

QByteArray plainBudgetSearch(const QImage& source, qint64 budget)
{
    QImage current = JpegBudgetFit::redrawn(source, source.size());
    for (;;) {
        const QByteArray low = JpegCodec::encodeFitted(current, 0.05, JpegCodec::halfChroma);
        const QByteArray high = JpegCodec::encodeFitted(current, 0.98, JpegCodec::fullChroma);
        if (high.size() <= budget)
            return high;
        if (low.size() <= budget) {
            double quality = 0;
            const QByteArray best = plainBisection(current, 0.05, 0.98, low, budget, JpegCodec::halfChroma, &quality);
            const QByteArray full = JpegCodec::encodeFitted(current, 0.9, JpegCodec::fullChroma);
            if (quality >= 0.9 && full.size() <= budget)
                return plainBisection(current, 0.9, 0.98, full, budget, JpegCodec::fullChroma);
            return best;
        }
        const QSize next = JpegBudgetFit::reducedSize(current.size());
        if (next == current.size())
            return {};
        current = JpegBudgetFit::redrawn(source, next);
    }
}

qint64 encodedSize(const QImage& image, double fraction, bool fullChroma = false)
{
    return JpegCodec::encodeFitted(image, fraction, fullChroma ? JpegCodec::fullChroma : JpegCodec::halfChroma).size();
}

} // namespace

TEST(JpegBudgetFit, MatchesThePlainSearchByteForByte)
{
    const QImage photo = ImageTestFiles::noisyImage(320, 240);
    const qint64 low = encodedSize(photo, 0.05), high = encodedSize(photo, 0.98, true);
    const qint64 single = encodedSize(QImage(1, 1, QImage::Format_RGB32), 0.05);
    ASSERT_LT(low, high);
    for (const qint64 budget : {high + 1000, high, (low + high) / 2, low + 1, low, low - 1, low * 2 / 3, single + 50}) {
        SCOPED_TRACE(budget);
        const JpegBudgetFit::Result fitted = JpegBudgetFit::fit(photo, budget);
        EXPECT_EQ(fitted.bytes, plainBudgetSearch(photo, budget));
        EXPECT_LE(fitted.bytes.size(), budget);
    }
}

TEST(JpegBudgetFit, BudgetCases)
{
    const QImage photo = ImageTestFiles::noisyImage(320, 240);
    const qint64 low = encodedSize(photo, 0.05), high = encodedSize(photo, 0.98, true);

    // Above the best encoding: that encoding, after its two trials.
    JpegBudgetFit::Result r = JpegBudgetFit::fit(photo, high + 5000);
    EXPECT_EQ(r.bytes.size(), high);
    EXPECT_EQ(r.trialCount, 2);
    EXPECT_EQ(r.pixelSize, photo.size());

    // Between the ends, below 0.9: ten bisection trials beyond the first two, within the budget.
    const qint64 middle = (low + encodedSize(photo, 0.5)) / 2;
    r = JpegBudgetFit::fit(photo, middle);
    EXPECT_EQ(r.trialCount, 12);
    EXPECT_LE(r.bytes.size(), middle);
    EXPECT_GT(r.bytes.size(), low);

    // Room for 4:4:4 at 0.9: a second bisection at full colour resolution.
    const qint64 full = (encodedSize(photo, 0.9, true) + high) / 2;
    r = JpegBudgetFit::fit(photo, full);
    EXPECT_EQ(r.trialCount, 23);
    EXPECT_LE(r.bytes.size(), full);
    EXPECT_GE(r.bytes.size(), full * 9 / 10);

    // Below the smallest encoding: the picture shrinks by 0.85 per side until it fits.
    r = JpegBudgetFit::fit(photo, low * 2 / 3);
    EXPECT_LE(r.bytes.size(), low * 2 / 3);
    QSize expected = photo.size();
    while (expected.width() > r.pixelSize.width())
        expected = JpegBudgetFit::reducedSize(expected);
    EXPECT_EQ(r.pixelSize, expected);
    EXPECT_LT(r.pixelSize.width(), photo.width());
    QImage back;
    ASSERT_TRUE(back.loadFromData(r.bytes, "JPEG"));
    EXPECT_EQ(back.size(), r.pixelSize);
}

// Whole qualities and the switch from 4:2:0 to 4:4:4 at 0.9 left gaps of a fifth of the size
// and more: a budget inside one got a file far below it. Every budget the 4:2:0 search spans, and
// every one from 4:4:4 at 0.9 up, now gets one within a tenth of it.
TEST(JpegBudgetFit, LandsCloseUnderEveryBudget)
{
    const QImage photo = ImageTestFiles::noisyImage(320, 240);
    const qint64 low = encodedSize(photo, 0.05), top = encodedSize(photo, 0.98);
    const qint64 fullLow = encodedSize(photo, 0.9, true), fullHigh = encodedSize(photo, 0.98, true);
    QList<qint64> budgets;
    for (int step = 1; step < 20; ++step)
        budgets << low + (top - low) * step / 20;
    for (int step = 0; step < 4; ++step)
        budgets << fullLow + (fullHigh - fullLow) * step / 4;
    for (const qint64 budget : budgets) {
        SCOPED_TRACE(budget);
        const qint64 size = JpegBudgetFit::fit(photo, budget).bytes.size();
        EXPECT_LE(size, budget);
        EXPECT_GE(size, budget * 9 / 10);
    }
}

// Flat pictures give the smallest encodings there are (every block its DC and an end of block):
// the bound the search skips sizes by stays under them, with either kind of Huffman tables, and
// close enough to rule sizes out.
TEST(JpegBudgetFit, SmallestEncodingBoundStaysUnderFlatPictures)
{
    struct Case {
        QSize size;
        QImage::Format format;
        QSize chroma;
    };
    for (const Case& c : {Case{{1, 1}, QImage::Format_RGB32, JpegCodec::halfChroma},
                          Case{{333, 97}, QImage::Format_RGB32, JpegCodec::halfChroma},
                          Case{{640, 480}, QImage::Format_RGB32, JpegCodec::fullChroma},
                          Case{{640, 480}, QImage::Format_Grayscale8, JpegCodec::halfChroma},
                          Case{{5200, 4700}, QImage::Format_RGB32, JpegCodec::halfChroma},
                          Case{{5200, 4700}, QImage::Format_Grayscale8, JpegCodec::halfChroma}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " format " << c.format);
        QImage flat(c.size, c.format);
        flat.fill(QColor(90, 140, 200));
        const qint64 smallest = JpegCodec::encodeFitted(flat, 0.05, c.chroma).size();
        const qint64 bound = JpegCodec::encodedBytesAtLeast(c.size, c.format == QImage::Format_Grayscale8, c.chroma);
        EXPECT_LE(bound, smallest);
        EXPECT_GE(bound, smallest / 2 - 1000);
    }
}

TEST(JpegBudgetFit, RefusesBudgetsNothingFits)
{
    const QImage photo = ImageTestFiles::noisyImage(40, 30);
    // Below the headers of any JPEG, even a 1 × 1 one.
    const qint64 single = encodedSize(QImage(1, 1, QImage::Format_RGB32), 0.05);
    ASSERT_GT(single, 100);
    struct Case {
        qint64 budget;
        ProcessingError::Case expected;
    };
    for (const Case& c :
         {Case{0, ProcessingError::Case::InvalidImageDimensions},
          Case{-5, ProcessingError::Case::InvalidImageDimensions}, Case{100, ProcessingError::Case::UnableToWrite}}) {
        SCOPED_TRACE(c.budget);
        try {
            JpegBudgetFit::fit(photo, c.budget);
            ADD_FAILURE() << "no error";
        } catch (const ProcessingError& e) {
            EXPECT_EQ(e.errorCase(), c.expected);
        }
    }
}

TEST(JpegBudgetFit, TransparencyBecomesWhite)
{
    QImage clear(20, 20, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const JpegBudgetFit::Result r = JpegBudgetFit::fit(clear, 100000);
    QImage back;
    ASSERT_TRUE(back.loadFromData(r.bytes, "JPEG"));
    EXPECT_GT(qGray(back.pixel(10, 10)), 245);
}

// A JPEG photo's colour has its own resolution: the fit keeps that sampling at every quality (no
// 4:4:4 spent on colour the photo never had, no 4:2:0 dropping what it has) and still lands
// close under the budget.
TEST(JpegBudgetFit, KeepsThePhotosOwnColourSampling)
{
    const QImage photo = ImageTestFiles::noisyImage(320, 240);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fitted.jpg"));
    for (const QSize chroma : {QSize(2, 1), QSize(1, 2), JpegCodec::fullChroma, JpegCodec::halfChroma}) {
        const qint64 low = JpegCodec::encodeFitted(photo, 0.05, chroma).size();
        const qint64 high = JpegCodec::encodeFitted(photo, 0.98, chroma).size();
        for (const qint64 budget : {(low + high) / 2, high - (high - low) / 20}) {
            SCOPED_TRACE(
                QStringLiteral("%1x%2 at %3").arg(chroma.width()).arg(chroma.height()).arg(budget).toStdString());
            const QByteArray bytes = JpegBudgetFit::fit(photo, budget, chroma).bytes;
            EXPECT_LE(bytes.size(), budget);
            EXPECT_GE(bytes.size(), budget * 9 / 10);
            ASSERT_TRUE(ImageTestFiles::writeText(path, bytes));
            EXPECT_EQ(JpegCodec::chromaSampling(path), chroma);
        }
    }
}
