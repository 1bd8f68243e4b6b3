#pragma once

#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolRun.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SettingsStore;

// What every list-and-delete photo screen holds besides its own list.
struct PhotoSelectionState {
    PhotoAuthorizationStatus authorization = PhotoAuthorizationStatus::notDetermined;
    QSet<QString> selectedIDs;
    bool isDeleting = false;
    std::optional<ProcessingError> error;

    bool hasAccess() const { return PhotoAuthorizationStatuses::grantsAccess(authorization); }
};

// The common part of the screens that read a list of photos from the library, let the user
// select some and delete them after a confirmation: access, the selection's toggling, the
// read of the list off the GUI thread (only the newest read is applied), the deletion with its
// error, and a re-read when the library changes while the screen is open. A screen's own model
// keeps its list, its states and its texts.
class PhotoSelectionReviewModel : public QObject {
    Q_OBJECT
public:
    void requestAccess();
    void toggle(const QString& id);
    void clearSelection();
    void dismissError();

signals:
    void changed();

protected:
    // Without a library or settings the shared ones.
    PhotoSelectionReviewModel(std::shared_ptr<PhotoLibrary> library, SettingsStore* settings, QObject* parent);

    std::shared_ptr<PhotoLibrary> library() const { return m_library ? m_library : PhotoLibrary::shared(); }
    // The injected library (none: the shared one), for jobs that choose for themselves.
    const std::shared_ptr<PhotoLibrary>& injectedLibrary() const { return m_library; }

    virtual PhotoSelectionState& selection() = 0;
    // The access question was answered (the status is already in the state and shown).
    virtual void accessAnswered() = 0;
    // The selection changed; by default the screen just redraws.
    virtual void selectionChanged() { emit changed(); }
    // Photos came or went while the screen is open: by default, once the screen has read its
    // list and while nothing is being deleted, the list is read again quietly.
    virtual void libraryChanged();
    virtual void rereadQuietly() {}
    // The library's order for the screens' lists.
    static PhotoFetchOptions newestFirst();

    // Reads `work()` on a worker; `apply(result)` runs on the GUI thread unless a newer read
    // started (or `supersedeReads` was called) meanwhile. `reading` is the screen's state of a
    // read under way: set (and shown) first when `show`, cleared when the read is applied. A
    // read that fails is not applied.
    template <typename Work, typename Apply>
    void readLibrary(bool& reading, bool show, Work work, Apply apply)
    {
        if (show) {
            reading = true;
            emit changed();
        }
        const quint64 generation = ++m_readGeneration;
        using Result = std::decay_t<std::invoke_result_t<Work&>>;
        ToolRun::start(
            this, ToolEnvironment{}, {}, [work = std::move(work)](const ToolRun::Context&) { return work(); },
            [this, &reading, generation, apply = std::move(apply)](ToolRun::Outcome<Result> outcome) {
                if (generation != m_readGeneration || !outcome.result)
                    return;
                reading = false;
                apply(*outcome.result);
            });
    }
    bool hasRead() const { return m_readGeneration > 0; }
    void supersedeReads() { ++m_readGeneration; }

    // Deletes `ids` into Recently Deleted under `toolID`. On failure the selection and the list
    // stay and the error is shown; on success the ids leave the selection and `deleted` runs.
    void deletePhotos(const QSet<QString>& ids, const QString& toolID, std::function<void()> deleted);

private:
    std::shared_ptr<PhotoLibrary> m_library;
    SettingsStore* m_settings;
    quint64 m_readGeneration = 0;
};
