/*
 * Tests the way from a movie's display matrix to a plain turn or mirror, and from there to the
 * FFmpeg filters that apply it. Both steps are compared with fixed values, and no movie is opened.
 */
#include "Platform/Media/MediaOrientation.h"

#include <gtest/gtest.h>

namespace {
constexpr qint32 kOrientationOne = 1 << 16; // 1.0 in 16.16 fixed point
}

TEST(MediaOrientation, DisplayTransformKeepsOnlyTheTurnAndMirror)
{
    // A matrix that also scales by two and moves still turns by a quarter.
    const QTransform scaled = MediaOrientation::displayTransform(
        {0, 2 * kOrientationOne, 0, -2 * kOrientationOne, 0, 0, 500 * kOrientationOne, 70 * kOrientationOne, 1 << 30});
    EXPECT_EQ(scaled, QTransform().rotate(90));
    EXPECT_TRUE(MediaOrientation::displayTransform({}).isIdentity());
}

TEST(MediaOrientation, FilterChainsApplyTheTurn)
{
    // Mirrors left to right. In Qt's products the left factor acts first, so `flip * rotate(180)`
    // takes (x, y) to (-x, y) and then to (x, -y), which is a plain "vflip".
    const QTransform flip(-1, 0, 0, 1, 0, 0);
    const struct {
        QTransform turn;
        const char* chain;
    } cases[] = {
        {QTransform(), ""},
        {QTransform().rotate(90), "transpose=clock"},
        {QTransform().rotate(180), "hflip,vflip"},
        {QTransform().rotate(270), "transpose=cclock"},
        {flip, "hflip"},
        {flip * QTransform().rotate(90), "hflip,transpose=clock"},
        {flip * QTransform().rotate(180), "vflip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaOrientation::filterChain(c.turn), QString::fromLatin1(c.chain)) << c.chain;
}
