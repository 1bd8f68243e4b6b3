#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <mutex>

namespace PhotoAuthorizationStatuses {
bool grantsAccess(PhotoAuthorizationStatus status)
{
    return status == PhotoAuthorizationStatus::authorized || status == PhotoAuthorizationStatus::limited;
}
} // namespace PhotoAuthorizationStatuses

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

// Defined with the folder-backed library, which is the default.
std::shared_ptr<PhotoLibrary> makeDefaultPhotoLibrary();

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared()
{
    std::lock_guard lock(sharedMutex());
    if (!sharedSlot())
        sharedSlot() = makeDefaultPhotoLibrary();
    return sharedSlot();
}

void PhotoLibrary::setShared(std::shared_ptr<PhotoLibrary> library)
{
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(library);
}
