#pragma once

#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QImage>

#include <condition_variable>
#include <mutex>
#include <optional>

// One thumbnail request as a waiting caller sees it. The library's deliveries and the caller's
// cancellation race from different threads; whichever comes first ends the wait, exactly once,
// and every later delivery is dropped. A cancellation that comes before the request is issued
// still ends the wait, and the request cancels itself as soon as it has an identifier.
class PhotoImageRequestState {
public:
    // Stores the library's identifier of the issued request. True when the caller had already
    // cancelled: the request must then be cancelled at once.
    bool setRequestID(PhotoImageRequestID requestID);
    // The caller's cancellation: ends the wait with no image. Returns the identifier of the
    // request to cancel with the library, 0 when it has not been issued yet.
    PhotoImageRequestID cancel();
    // A delivery: the first one ends the wait; later ones are ignored. Returns whether it counted.
    bool finish(std::optional<QImage> image);
    // Blocks until the wait ends.
    std::optional<QImage> wait();

    bool isFinished() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    PhotoImageRequestID m_requestID = 0;
    bool m_isCancelled = false;
    bool m_isFinished = false;
    std::optional<QImage> m_image;
};
