/*
 * Splits work on picture rows over OpenCV's pool, setting the pool's thread count before the first
 * split.
 */
#include "Core/Services/ImageRows.h"

#include <QThread>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <mutex>

namespace ImageRowParallel {

void configureThreads()
{
    static std::once_flag once;
    std::call_once(once, [] { cv::setNumThreads(std::max(1, QThread::idealThreadCount() / 2)); });
}

void forEachStripe(int width, int height, const std::function<void(int first, int end)>& stripe)
{
    if (width <= 0 || height <= 0)
        return;
    configureThreads();
    // Multiplying as double avoids int overflow; 1920 by 1080 gives about 31.6 stripes, and small
    // pictures get one.
    const double stripes = std::max(1.0, double(width) * height / 65536.0);
    cv::parallel_for_(
        cv::Range(0, height), [&](const cv::Range& range) { stripe(range.start, range.end); }, stripes);
}

} // namespace ImageRowParallel
