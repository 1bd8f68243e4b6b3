#pragma once

#include "Core/Services/FileExportService.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class HistoryContext;
class WorkingCopyFolder;

// Where the composition screens write, record and keep their copies; the defaults are the live
// output folder, the window's history and the private temporary root.
struct CompositionEnvironment {
    std::function<FileExportService()> exporter;
    std::function<HistoryContext*()> history;
    QString workingRoot;
    static CompositionEnvironment live();
};

// The import the composition screens share: picked photos are copied byte for byte into the
// screen's private working folder (made at the first pick, removed with the screen) away from
// the GUI thread, each optionally decoded for the screen's preview. Only the newest pick
// lands; the copies of a pick that a newer one overtook are removed.
class PickedPhotoCopies {
public:
    struct Copy {
        QString path;  // the working copy
        QString name;  // what the user picked
        QImage preview; // what `decode` made of it (null without one)
    };
    struct Outcome {
        QList<Copy> copies;
        int requestedCount = 0;
    };
    // On the worker: the copy's preview, or a null image to skip the photo.
    using Decode = std::function<QImage(const QString& copy)>;

    explicit PickedPhotoCopies(QString workingRoot);
    ~PickedPhotoCopies();

    // Starts copying `items` as "<word>-<UUID>.jpg"; `finish` runs on `receiver`'s thread for
    // the newest pick only. False, with nothing started, when the working folder cannot be made.
    bool start(QObject* receiver, const QList<PhotoPickerItemPtr>& items, const QString& word, Decode decode,
               std::function<void(const Outcome&)> finish);
    bool isLoading() const { return m_loading; }
    // Removes working copies that are no longer needed (only files of this folder).
    void remove(const QStringList& paths) const;
    QString folderPath() const;
    // The working folder (null before the first pick); a run that reads a copy holds it, so a
    // screen closed meanwhile removes the folder only after the run.
    const std::shared_ptr<WorkingCopyFolder>& folder() const { return m_folder; }

private:
    QString m_root;
    std::shared_ptr<WorkingCopyFolder> m_folder;
    quint64 m_generation = 0;
    bool m_loading = false;
};
