#pragma once

#include "Core/Services/ProcessingError.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SettingsStore;

// The two jobs every photo review screen starts without keeping them: measuring the size of
// a selection and deleting it. Both run on a worker thread and answer on the thread of
// `context`; an answer for a context that is gone is dropped (the deletion itself still
// completes and still prunes the saved scan results).
namespace PhotoReviewJobs {

// `done` gets the ids measured (so the screen can tell whether they are still the selection)
// and their bytes. Without a library the shared one is used.
void measure(const QSet<QString>& ids, QObject* context, std::function<void(const QSet<QString>&, qint64)> done,
             std::shared_ptr<PhotoLibrary> library = nullptr);

// Deletes through PhotoLibraryActions. `done` gets nothing on success, else the error to show:
// a ProcessingError as thrown, any other failure (the library's own, or the user's refusal)
// as ProcessingError::unableToWrite.
void remove(const QSet<QString>& ids, const QString& toolID, QObject* context,
            std::function<void(const std::optional<ProcessingError>&)> done,
            std::shared_ptr<PhotoLibrary> library = nullptr, SettingsStore* settings = nullptr);

} // namespace PhotoReviewJobs
