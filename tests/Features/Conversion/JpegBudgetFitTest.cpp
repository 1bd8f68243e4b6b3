#include "Features/Conversion/JpegBudgetFit.h"

#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/ProcessingError.h"

#include <gtest/gtest.h>

namespace {

// The search written out step by step, one encoding per trial, nothing remembered: the
// reference the faster search must match byte for byte.
QByteArray plainBudgetSearch(const QImage& source, qint64 budget)
{
    QImage current = JpegBudgetFit::redrawn(source, source.size());
    for (;;) {
        const QByteArray low = JpegCodec::encodeFitted(current, 0.05);
        const QByteArray high = JpegCodec::encodeFitted(current, 0.98);
        if (high.size() <= budget)
            return high;
        if (low.size() <= budget) {
            double lo = 0.05, hi = 0.98;
            QByteArray best = low;
            for (int i = 0; i < 10; ++i) {
                const double middle = (lo + hi) / 2;
                const QByteArray trial = JpegCodec::encodeFitted(current, middle);
                if (trial.size() <= budget) {
                    best = trial;
                    lo = middle;
                } else {
                    hi = middle;
                }
            }
            return best;
        }
        const QSize next = JpegBudgetFit::reducedSize(current.size());
        if (next == current.size())
            return {};
        current = JpegBudgetFit::redrawn(source, next);
    }
}

qint64 encodedSize(const QImage& image, double fraction)
{
    return JpegCodec::encodeFitted(image, fraction).size();
}

} // namespace

TEST(JpegBudgetFit, MatchesThePlainSearchByteForByte)
{
    const QImage photo = ImageTestFiles::noisyImage(320, 240);
    const qint64 low = encodedSize(photo, 0.05), high = encodedSize(photo, 0.98);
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
    const qint64 low = encodedSize(photo, 0.05), high = encodedSize(photo, 0.98);

    // Above the best encoding: that encoding, after its two trials.
    JpegBudgetFit::Result r = JpegBudgetFit::fit(photo, high + 5000);
    EXPECT_EQ(r.bytes.size(), high);
    EXPECT_EQ(r.trialCount, 2);
    EXPECT_EQ(r.pixelSize, photo.size());

    // Between the ends: ten bisection trials beyond the first two, within the budget.
    r = JpegBudgetFit::fit(photo, (low + high) / 2);
    EXPECT_EQ(r.trialCount, 12);
    EXPECT_LE(r.bytes.size(), (low + high) / 2);
    EXPECT_GT(r.bytes.size(), low);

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
// and more: a budget inside one got a file far below it. Every budget between the two ends now
// gets one within a tenth of it.
TEST(JpegBudgetFit, LandsCloseUnderEveryBudget)
{
    const QImage photo = ImageTestFiles::noisyImage(320, 240);
    const qint64 low = encodedSize(photo, 0.05), high = encodedSize(photo, 0.98);
    for (int step = 1; step < 20; ++step) {
        const qint64 budget = low + (high - low) * step / 20;
        SCOPED_TRACE(budget);
        const qint64 size = JpegBudgetFit::fit(photo, budget).bytes.size();
        EXPECT_LE(size, budget);
        EXPECT_GE(size, budget * 9 / 10);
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
    for (const Case& c : {Case{0, ProcessingError::Case::InvalidImageDimensions},
                          Case{-5, ProcessingError::Case::InvalidImageDimensions},
                          Case{100, ProcessingError::Case::UnableToWrite}}) {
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
