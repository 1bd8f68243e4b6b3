/*
 * Checks the rule that turns the scanning flag, the stored progress and the current library size
 * into one header state with its counts. The function under test depends only on those inputs, so
 * a table of cases covers it without any widget. The cases pin the precedence: scanning comes
 * first, and when nothing runs, a processed count that has reached the total means finished, even
 * at zero.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanHeaderState.h"

#include <gtest/gtest.h>

namespace {
using Kind = PhotoLibraryScanHeaderState::Kind;

PhotoLibraryScanProgress progress(qint64 total, qint64 processed)
{
    PhotoLibraryScanProgress p;
    p.totalCount = total;
    p.processedCount = processed;
    return p;
}
} // namespace

TEST(PhotoLibraryScanHeaderState, ChoosesTheFirstMatchingStateWithItsCounts)
{
    struct Case {
        const char* name;
        bool scanning;
        qint64 total;
        qint64 processed;
        qint64 current;
        Kind kind;
        qint64 remaining;
        qint64 added;
    };
    // Remaining is total less processed, not below zero: 500 - 120 = 380, and 10 - (-3) = 13.
    // Added is current less total, but stays 0 outside the new-photos state, even when a paused
    // library grew to 530.
    const Case cases[] = {
        {"not started", false, 500, 0, 500, Kind::notStarted, 500, 0},
        {"paused", false, 500, 120, 500, Kind::paused, 380, 0},
        {"paused while the library grew", false, 500, 120, 530, Kind::paused, 380, 0},
        {"done", false, 500, 500, 500, Kind::done, 0, 0},
        {"new photos", false, 500, 500, 530, Kind::newPhotos, 0, 30},
        {"library shrank after a finished scan", false, 500, 500, 450, Kind::done, 0, 0},
        {"processed past the total, library grew", false, 400, 450, 420, Kind::newPhotos, 0, 20},
        {"processed past the total", false, 400, 450, 400, Kind::done, 0, 0},
        {"empty library", false, 0, 0, 0, Kind::done, 0, 0},
        {"empty scan, photos added since", false, 0, 0, 12, Kind::newPhotos, 0, 12},
        {"negative processed", false, 10, -3, 10, Kind::notStarted, 13, 0},
        {"scanning wins over paused", true, 500, 120, 500, Kind::scanning, 380, 0},
        {"scanning wins over done", true, 500, 500, 530, Kind::scanning, 0, 0},
        {"scanning an empty library", true, 0, 0, 0, Kind::scanning, 0, 0},
    };
    for (const Case& c : cases) {
        const auto state = PhotoLibraryScanHeaderState::resolve(c.scanning, progress(c.total, c.processed), c.current);
        EXPECT_EQ(state.kind, c.kind) << c.name;
        EXPECT_EQ(state.remainingCount, c.remaining) << c.name;
        EXPECT_EQ(state.newCount, c.added) << c.name;
        // Both counts are passed through unclamped, including -3 and 450 of 400.
        EXPECT_EQ(state.processedCount, c.processed) << c.name;
        EXPECT_EQ(state.totalCount, c.total) << c.name;
    }
}

TEST(PhotoLibraryScanHeaderState, ProgressMaximumIsNeverBelowOne)
{
    // The floor of 1 applies to the maximum only; the value stays 0, so an empty scan shows as no
    // progress and has a usable range.
    const auto empty = PhotoLibraryScanHeaderState::resolve(true, progress(0, 0), 0);
    EXPECT_EQ(empty.progressValue(), 0.0);
    EXPECT_EQ(empty.progressMaximum(), 1.0);

    const auto running = PhotoLibraryScanHeaderState::resolve(true, progress(500, 120), 500);
    EXPECT_EQ(running.progressValue(), 120.0);
    EXPECT_EQ(running.progressMaximum(), 500.0);
}
