#pragma once

#include <opencv2/core.hpp>

// Fills a hole with patches of the picture around it by iterated patch voting, coarse to fine.
// On a copy of the picture shrunk until the hole is a few pixels across, every 7 × 7 patch that
// touches the hole looks for the most alike patch of known pixels, nearer ones preferred (a
// randomised search that also hands good matches on to its neighbours), and each hole pixel
// becomes the average of what the patches covering it bring. The matches are carried to the next
// finer copy and improved there. The half resolution fill, scaled up, makes the hole's inside; full
// resolution is searched only in a band along the hole's edge, where the fill meets the photo's
// own pixels, so the cost follows the hole's size and never the picture's.
namespace ExemplarFill {

// `picture` CV_8UC3 and `hole` CV_8UC1 (non-zero marks a pixel to fill) of the same size. Fills
// the hole pixels in place from the others and leaves the others exactly as they were. Returns
// false, with `picture` untouched, when no whole patch of known pixels fits anywhere.
// `holeDistance`, when given, is the hole's cv::distanceTransform (DIST_L2, DIST_MASK_PRECISE,
// CV_32F) that the caller already has; it is made otherwise.
// The work is spread over OpenCV's threads in parts cut by the picture and the hole alone, each
// with its own random seed, so the same input gives the same fill whatever the thread count.
bool fill(cv::Mat& picture, const cv::Mat& hole, const cv::Mat& holeDistance = cv::Mat());

} // namespace ExemplarFill
