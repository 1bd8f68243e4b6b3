/*
 * Holds the process-wide photo library in a mutex-guarded slot that is filled on the first
 * request. An empty slot makes the request load the media family if no factory is registered, then
 * call the factory under the lock.
 */
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include "Platform/Modules/ToolLibrary.h"

#include <atomic>
#include <mutex>

namespace PhotoAuthorizationStatuses {
bool grantsAccess(PhotoAuthorizationStatus status)
{
    return status == PhotoAuthorizationStatus::authorized || status == PhotoAuthorizationStatus::limited;
}
} // namespace PhotoAuthorizationStatuses

// m_utf8 is converted from the member, since the parameter is already moved from; what() points
// into it.
PhotoLibraryError::PhotoLibraryError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

PhotoLibrary::~PhotoLibrary() = default;

namespace {
std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PhotoLibrary>& sharedSlot()
{
    static std::shared_ptr<PhotoLibrary> library;
    return library;
}
} // namespace

namespace {
// Atomic rather than guarded by sharedMutex(), which shared() already holds while the loading
// library registers its factory.
std::atomic<PhotoLibrary::Factory> g_defaultFactory{nullptr};
} // namespace

void PhotoLibrary::setDefaultFactory(Factory factory)
{
    g_defaultFactory = factory;
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared()
{
    std::lock_guard lock(sharedMutex());
    if (!sharedSlot()) {
        // The folder-backed library reads videos with FFmpeg, in the media family's library, which
        // registers it as it loads.
        if (!g_defaultFactory && !ToolLibrary::ensureLogicLoaded(ToolLibrary::Family::Media))
            throw PhotoLibraryError(ToolLibrary::errorString());
        if (const Factory make = g_defaultFactory)
            sharedSlot() = make();
    }
    return sharedSlot();
}

void PhotoLibrary::setShared(std::shared_ptr<PhotoLibrary> library)
{
    std::lock_guard lock(sharedMutex());
    // Installing null empties the slot, so the next shared() builds a library again.
    sharedSlot() = std::move(library);
}
