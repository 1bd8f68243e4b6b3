#pragma once

#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The steps the photo tools (collage, long image, grid slice, the background tools) share: picks
// copied into the screen's working folder, a run on the run shape whose error names the photo
// the user picked. A `State` has `error`, `isLoading` and `isProcessing`; `changed` tells the
// screen.
namespace PhotoToolSteps {

// What a screen keeps of one picked photo.
struct PickedCopy {
    QString copy;   // the working copy
    QString name;   // what the user picked
    QImage preview; // what the screen decoded of it (null when it decodes none)
};
using PickedCopies = WorkingCopyImport::PickedPhotos<PickedCopy>;
// On the worker: the copy's preview, or a null image to refuse the photo. Empty: no preview.
using Decode = std::function<QImage(const QString& copy)>;

inline std::function<bool(const QString&, PickedCopy&)> keeping(Decode decode)
{
    return [decode = std::move(decode)](const QString& copy, PickedCopy& kept) {
        if (!decode)
            return true;
        kept.preview = decode(copy);
        return !kept.preview.isNull();
    };
}

// Copies the picked photos in as "<word>-<UUID>.jpg"; `landed` gets the newest pick. A working
// folder that cannot be made is told at once.
template <typename State>
void loadMany(QObject* receiver, WorkingCopyImport& import, State& state, const QList<PhotoPickerItemPtr>& items,
              const QString& word, Decode decode, std::function<void(const PickedCopies&)> landed,
              const std::function<void()>& changed)
{
    if (!import.startPhotos<PickedCopy>(receiver, items, word, QStringLiteral("jpg"), keeping(std::move(decode)),
                                        std::move(landed))) {
        state.error = ProcessingError::unableToWrite();
        changed();
        return;
    }
    state.isLoading = true;
    changed();
}

// What a pick that landed tells beside its photos: a notice when fewer came than were asked for,
// and "media not available" when none did.
template <typename State>
void tellImport(State& state, const PickedCopies& outcome)
{
    const MediaImportFeedback feedback{outcome.requestedCount, int(outcome.copies.size())};
    if (feedback.message())
        state.importFeedback = feedback;
    if (outcome.requestedCount > 0 && outcome.copies.isEmpty())
        state.error = ProcessingError::mediaNotAvailable();
}

// One picked photo replaces `current`, the copy loaded so far (removed unless a run still reads
// it); `landed(copy)` updates the rest. A photo that cannot be had or decoded keeps what was
// loaded and shows "media not available". `importing` is this import's own flag; the screen
// loads while it or `alsoLoading` is set.
template <typename State>
void loadOne(QObject* receiver, WorkingCopyImport& import, bool& importing, const bool& alsoLoading, State& state,
             std::optional<QString>& current, const PhotoPickerItemPtr& item, const QString& word, Decode decode,
             std::function<void(const PickedCopy&)> landed, std::function<void()> changed)
{
    if (!item)
        return;
    state.error.reset();
    const auto finish = [&import, &importing, &alsoLoading, &state, &current, landed = std::move(landed),
                         changed](const PickedCopies& picked) {
        importing = false;
        state.isLoading = alsoLoading;
        if (picked.copies.isEmpty()) {
            state.error = ProcessingError::mediaNotAvailable();
            changed();
            return;
        }
        if (current && !state.isProcessing)
            import.removeCopies({*current});
        current = picked.copies.first().copy;
        landed(picked.copies.first());
        changed();
    };
    if (!import.startPhotos<PickedCopy>(receiver, QList<PhotoPickerItemPtr>{item}, word, QStringLiteral("jpg"),
                                        keeping(std::move(decode)), finish)) {
        state.error = ProcessingError::unableToWrite();
        changed();
        return;
    }
    importing = true;
    state.isLoading = true;
    changed();
}

// Picks one photo for `load`; the picker's refusal lands on the error card.
template <typename State>
void pickOne(PhotoPicker* picker, QObject* receiver, State& state, std::function<void(const PhotoPickerItemPtr&)> load,
             std::function<void()> changed)
{
    PhotoPicker::pickOneFor(picker, receiver, std::move(load), [&state, changed](const ProcessingError& error) {
        state.error = error;
        changed();
    });
}

// Picks up to `maximum` photos for `load`, not while a pick is still being copied in; the
// picker's refusal is shown as a notice.
template <typename State>
void pickMany(PhotoPicker* picker, QObject* receiver, State& state, int maximum,
              std::function<void(const QList<PhotoPickerItemPtr>&)> load, std::function<void()> changed)
{
    if (!picker || state.isLoading)
        return;
    PhotoPicker::pickFor(picker, receiver, maximum, {std::move(load), [&state, changed](const QString& refusal) {
                                                         state.pickerNotice = refusal;
                                                         changed();
                                                     }});
}

// A run's work that writes one file, `write(exporter)`, and hands it back as the run's output.
template <typename Write>
auto writingOne(Write write)
{
    return [write = std::move(write)](const ToolRun::Context& run) {
        const QString output = write(run.exporter());
        run.addOutput(output);
        return output;
    };
}

// Runs `work` (returning what `land` shows) for the screen: its outputs are recorded under
// `toolID`, a history that refuses them leaves the result shown, uncounted. An error about the
// working copy copies[i] is told with names[i]; without copies, any error is told with names[0].
template <typename State, typename Work, typename Land>
void run(QObject* receiver, const ToolEnvironment& environment, State& state, const QString& toolID,
         std::shared_ptr<const void> hold, const QStringList& copies, const QStringList& names, Work work, Land land,
         std::function<void()> changed)
{
    state.isProcessing = true;
    changed();
    ToolRun::Options options;
    options.toolID = toolID;
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    options.hold = std::move(hold);
    ToolRun::start(receiver, environment, std::move(options), std::move(work),
                   [&state, copies, names, land = std::move(land), changed](auto outcome) {
                       state.isProcessing = false;
                       if (outcome.error) {
                           state.error = outcome.error;
                           const qsizetype i = copies.isEmpty() ? 0 : copies.indexOf(outcome.error->filePath());
                           if (i >= 0 && i < names.size())
                               state.error->setShownFileName(names.value(i));
                       } else if (outcome.result) {
                           land(*outcome.result);
                       }
                       changed();
                   });
}

} // namespace PhotoToolSteps
