#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryOverviewCounts.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The library reads a screen needs but must not make on the GUI thread (they read the index or
// decode a file). Each runs on a worker and answers on the GUI thread while `receiver` lives.
namespace PhotoLibraryLookups {

// Asks `library` for access. The library answers on a thread of its choosing, possibly before
// this call returns; `answered` gets the status on the GUI thread, and only while `receiver` lives.
void access(const std::shared_ptr<PhotoLibrary>& library, QObject* receiver,
            std::function<void(PhotoAuthorizationStatus)> answered);

// The asset of one identifier; none when the library no longer has it or could not be read.
void asset(QObject* receiver, const QString& identifier, std::function<void(const std::optional<PhotoAsset>&)> done);

// The overview's counts as of now; none when reading them failed (the failure is logged).
void overviewCounts(QObject* receiver, std::function<void(const std::optional<PhotoLibraryOverviewCounts>&)> done);

// A square thumbnail of a photo or video file filling `target` pixels; null when unreadable.
void thumbnail(QObject* receiver, const QString& source, bool video, QSize target,
               std::function<void(const QImage&)> done);

} // namespace PhotoLibraryLookups
