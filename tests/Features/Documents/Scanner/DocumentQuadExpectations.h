/*
 * Compares a possibly missing outline with an expected one, corner by corner in clockwise order
 * from the top left, so a failure names the corner at fault.
 */
#pragma once

#include "Features/Documents/Scanner/DocumentQuad.h"

#include <gtest/gtest.h>

#include <optional>

// Every coordinate of `found` within `tolerance` of the same one of `expected`.
inline void expectQuadNear(const std::optional<DocumentQuad>& found, const DocumentQuad& expected, const char* what,
                           double tolerance = 1e-9)
{
    // ASSERT leaves only this helper, before the dereferences below; the calling test runs on.
    ASSERT_TRUE(found.has_value()) << what;
    const QPointF a[] = {found->topLeft, found->topRight, found->bottomRight, found->bottomLeft};
    const QPointF b[] = {expected.topLeft, expected.topRight, expected.bottomRight, expected.bottomLeft};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i].x(), b[i].x(), tolerance) << what << " corner " << i;
        EXPECT_NEAR(a[i].y(), b[i].y(), tolerance) << what << " corner " << i;
    }
}
