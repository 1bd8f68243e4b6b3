#pragma once

#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <mutex>

// Lets exactly one final image of a thumbnail request through. A request may deliver
// low-quality previews before its final answer, and its handler may run on any thread; the
// previews never end the wait, and of the final answers only the first counts. One gate per
// request, shared between the request and its result handler.
class PhotoLibraryThumbnailRequestGate {
public:
    // False for a degraded delivery (the gate stays open); otherwise true only the first time.
    bool shouldResume(const PhotoImageResult& result);
    bool shouldResume(bool isDegraded);
    bool hasResumed() const;

private:
    mutable std::mutex m_mutex;
    bool m_hasResumed = false;
};
