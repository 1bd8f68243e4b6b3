#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/WorkingCopyFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>
#include <optional>
#include <utility>

// The import step the file screens share: a picked file is copied into the screen's private
// working folder (made at the first pick) away from the GUI thread, and only the newest pick
// lands; the copy of a pick that a newer one overtook is removed.
class WorkingCopyImport {
public:
    // What a pick gives: its copy, or why there is none. A screen's outcome adds what it reads.
    struct Outcome {
        QString copy;
        QString name; // the picked file's own name, which screens show (the copy's is private)
        std::optional<ProcessingError> error;
    };

    explicit WorkingCopyImport(QString workingRoot) : m_root(std::move(workingRoot)) {}
    // A streaming pick still copying stops.
    ~WorkingCopyImport() { m_streamCancel.cancel(); }
    WorkingCopyImport(const WorkingCopyImport&) = delete;
    WorkingCopyImport& operator=(const WorkingCopyImport&) = delete;

    // The folder, or null before the first pick. Jobs that read the copies hold it, so a
    // screen closed meanwhile removes it only after them.
    const std::shared_ptr<WorkingCopyFolder>& folder() const { return m_folder; }
    QString folderPath() const { return m_folder ? m_folder->path() : QString(); }
    // Makes the folder if there is none yet; false when it cannot be made.
    bool ensureFolder()
    {
        if (m_folder)
            return true;
        try {
            m_folder = std::make_shared<WorkingCopyFolder>(m_root);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    // The same, with the error a screen shows when the folder cannot be made.
    bool ensureFolder(std::optional<ProcessingError>& error)
    {
        if (ensureFolder())
            return true;
        error = ProcessingError::unableToWrite();
        return false;
    }

    // Copies `path` in as "<word>-<UUID>.<extension>"; then, on the worker, `inspect(copy,
    // outcome)` reads what the screen needs. An error it sets refuses the pick and its copy is
    // removed. `finish(outcome)` runs on `receiver`'s thread, for the newest pick only. False,
    // with nothing started, when the working folder cannot be made.
    template <typename Result, typename Inspect, typename Finish>
    bool start(QObject* receiver, const QString& path, const QString& word, const QString& extension, Inspect inspect,
               Finish finish)
    {
        return startCopy<Result>(
            receiver, path, QFileInfo(path).fileName(),
            [path, word, extension](const WorkingCopyFolder& folder, std::optional<ProcessingError>& why) {
                return folder.copyIn(path, word, extension, &why);
            },
            ProcessingError::unreadableFile(path), std::move(inspect), std::move(finish));
    }

    // The same for a pick that is no file of its own (a photo from the library): `copyIn(folder)`
    // makes the copy on the worker and returns its path, or an empty one, with nothing left
    // behind, when there is none; the pick is then refused with `refusal`, or with the error a
    // `copyIn(folder, error)` sets when it says why. `pickedName` is what
    // screens show; `pickedPath`, when the pick is a file, is what its refusals name.
    template <typename Result, typename CopyIn, typename Inspect, typename Finish>
    bool startCopy(QObject* receiver, const QString& pickedPath, const QString& pickedName, CopyIn copyIn,
                   const ProcessingError& refusal, Inspect inspect, Finish finish)
    {
        if (!ensureFolder())
            return false;
        const quint64 generation = ++m_generation;
        deliverResult(
            QtConcurrent::run([folder = m_folder, copyIn = std::move(copyIn), refusal, pickedPath, pickedName,
                               inspect = std::move(inspect)] {
                Result outcome;
                outcome.name = pickedName;
                // A copy that can say why it failed (the file changed while it was copied) does.
                std::optional<ProcessingError> why;
                if constexpr (std::is_invocable_v<CopyIn&, const WorkingCopyFolder&, std::optional<ProcessingError>&>)
                    outcome.copy = copyIn(*folder, why);
                else
                    outcome.copy = copyIn(*folder);
                if (outcome.copy.isEmpty()) {
                    outcome.error = why && !why->reason().isEmpty() ? *why : refusal;
                    return outcome;
                }
                inspect(outcome.copy, outcome);
                if (outcome.error && !pickedPath.isEmpty()
                    && (ProcessingError::namesFile(outcome.error->errorCase()) || !outcome.error->filePath().isEmpty()))
                    outcome.error = outcome.error->aboutFile(pickedPath); // the picked file, not its copy
                if (outcome.error) {
                    QFile::remove(outcome.copy);
                    outcome.copy.clear();
                }
                return outcome;
            }),
            receiver, [this, generation, finish = std::move(finish)](const Result& outcome) {
                if (generation != m_generation) {
                    // A newer pick replaced this one: its copy is nobody's.
                    if (!outcome.copy.isEmpty())
                        QFile::remove(outcome.copy);
                    return;
                }
                finish(outcome);
            });
        return true;
    }

    // A run's error about the screen's working copy `copy` is told with the picked file's name.
    static void nameAfterPick(std::optional<ProcessingError>& error, const std::optional<QString>& copy,
                              const QString& pickedName)
    {
        if (error && copy && !error->filePath().isEmpty() && error->filePath() == *copy)
            error->setShownFileName(pickedName);
    }

    // Copies a picked photo (anything with `copyTo(path)` giving its byte count, or none) into
    // `folder` as "<word>-<UUID>.<extension>"; the copy's path and its size, or an empty path,
    // with nothing left behind, when the photo could not be had or was empty.
    template <typename Item>
    static QString copyPhoto(const WorkingCopyFolder& folder, const Item& item, const QString& word,
                             const QString& extension, qint64* bytes = nullptr)
    {
        const QString copy = folder.newFilePath(word, extension);
        const std::optional<qint64> written = item ? item->copyTo(copy) : std::nullopt;
        if (!written || *written <= 0) {
            QFile::remove(copy);
            return {};
        }
        if (bytes)
            *bytes = *written;
        return copy;
    }

    // start() for a picked photo: its bytes are copied as they are (copyPhoto), and a photo
    // that cannot be had is refused as ProcessingError::mediaNotAvailable.
    template <typename Result, typename Item, typename Inspect, typename Finish>
    bool startPhoto(QObject* receiver, const Item& item, const QString& word, const QString& extension, Inspect inspect,
                    Finish finish)
    {
        return startCopy<Result>(
            receiver, QString(), item->displayName(),
            [item, word, extension](const WorkingCopyFolder& folder) {
                return copyPhoto(folder, item, word, extension);
            },
            ProcessingError::mediaNotAvailable(), std::move(inspect), std::move(finish));
    }

    // What a pick of several photos gives: the copies of those that could be had, in pick order.
    struct Photos {
        QStringList copies;
        QStringList names; // the picked photos' own names, entry i for copies[i]
        qint64 totalBytes = 0;
    };

    // A pick of several files: `copyAll(folder)` makes the copies on the worker and returns a
    // `Result` whose `copies` lists them. `finish(result)` runs on `receiver`'s thread for the
    // newest pick only; the copies of an overtaken pick are removed. False, with nothing
    // started, when the working folder cannot be made.
    template <typename Result, typename CopyAll, typename Finish>
    bool startMany(QObject* receiver, CopyAll copyAll, Finish finish)
    {
        if (!ensureFolder())
            return false;
        const quint64 generation = ++m_generation;
        deliverResult(QtConcurrent::run(
                          [folder = m_folder, copyAll = std::move(copyAll)]() -> Result { return copyAll(*folder); }),
                      receiver, [this, generation, finish = std::move(finish)](const Result& result) {
                          if (generation != m_generation) {
                              removeCopies(pathsOf(result.copies)); // a newer pick replaced this one
                              return;
                          }
                          finish(result);
                      });
        return true;
    }

    // startMany() for picked photos (items as copyPhoto takes them), each copied as copyPhoto
    // does; a photo that cannot be had is left out.
    template <typename Items, typename Finish>
    bool startPhotos(QObject* receiver, const Items& items, const QString& word, const QString& extension,
                     Finish finish)
    {
        return startMany<Photos>(
            receiver,
            [items, word, extension](const WorkingCopyFolder& folder) {
                Photos photos;
                for (const auto& item : items) {
                    qint64 bytes = 0;
                    const QString copy = copyPhoto(folder, item, word, extension, &bytes);
                    if (copy.isEmpty())
                        continue;
                    photos.copies.append(copy);
                    photos.names.append(item->displayName());
                    photos.totalBytes += bytes;
                }
                return photos;
            },
            std::move(finish));
    }

    // Several picked photos at once, each copied as copyPhoto does: `keep(copy, kept)` (on the
    // worker) fills what the screen keeps of a copy and returns false to drop it (the copy is
    // removed); photos that cannot be had are skipped. As startMany(), for the newest pick only.
    template <typename Kept>
    struct PickedPhotos {
        QList<Kept> copies; // each Kept has `copy` (its path) and `name` (what the user picked)
        int requestedCount = 0;
    };
    template <typename Kept, typename Items, typename Keep, typename Finish>
    bool startPhotos(QObject* receiver, const Items& items, const QString& word, const QString& extension, Keep keep,
                     Finish finish)
    {
        return startMany<PickedPhotos<Kept>>(
            receiver,
            [items, word, extension, keep = std::move(keep)](const WorkingCopyFolder& folder) {
                PickedPhotos<Kept> picked;
                picked.requestedCount = int(items.size());
                for (const auto& item : items) {
                    Kept kept;
                    kept.copy = copyPhoto(folder, item, word, extension);
                    if (kept.copy.isEmpty())
                        continue;
                    kept.name = item->displayName();
                    if (!keep(kept.copy, kept)) {
                        QFile::remove(kept.copy);
                        continue;
                    }
                    picked.copies.append(kept);
                }
                return picked;
            },
            std::move(finish));
    }

    // startPhotos() for a screen that shows the copies as they come: `each(copy, name)` runs on
    // `receiver`'s thread for every photo copied, then `finish()` once all are, for the newest
    // pick only. A newer pick stops an older one's copying; what that still delivers is removed.
    template <typename Items, typename Each, typename Finish>
    bool streamPhotos(QObject* receiver, const Items& items, const QString& word, const QString& extension, Each each,
                      Finish finish)
    {
        if (!ensureFolder())
            return false;
        m_streamCancel.cancel();
        m_streamCancel = CancellationToken();
        const quint64 generation = ++m_generation;
        using Copy = std::pair<QString, QString>; // the copy and the picked photo's own name
        auto* watcher = new QFutureWatcher<Copy>(receiver);
        QObject::connect(watcher, &QFutureWatcherBase::resultsReadyAt, receiver,
                         [this, watcher, generation, each = std::move(each)](int begin, int end) {
                             for (int i = begin; i < end; ++i) {
                                 const Copy copy = watcher->resultAt(i);
                                 if (generation != m_generation)
                                     removeCopies({copy.first});
                                 else
                                     each(copy.first, copy.second);
                             }
                         });
        QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                         [this, watcher, generation, finish = std::move(finish)] {
                             watcher->deleteLater();
                             if (generation == m_generation)
                                 finish();
                         });
        // The job holds the folder, so a screen closed meanwhile removes it only after the job.
        watcher->setFuture(QtConcurrent::run(
            [folder = m_folder, items, word, extension, cancel = m_streamCancel](QPromise<Copy>& promise) {
                for (const auto& item : items) {
                    if (cancel.isCancelled())
                        return;
                    const QString copy = copyPhoto(*folder, item, word, extension);
                    if (!copy.isEmpty())
                        promise.addResult(Copy{copy, item->displayName()});
                }
            }));
        return true;
    }

    // Removes the copies among `paths` that lie in the working folder and that `keep` does not hold.
    void removeCopies(const QStringList& paths, const QStringList& keep = {}) const
    {
        if (!m_folder)
            return;
        const QString prefix = m_folder->path() + u'/';
        for (const QString& path : paths)
            if (!keep.contains(path) && path.startsWith(prefix))
                QFile::remove(path);
    }

private:
    static QStringList pathsOf(const QStringList& copies) { return copies; }
    template <typename Kept>
    static QStringList pathsOf(const QList<Kept>& copies)
    {
        QStringList paths;
        for (const Kept& kept : copies)
            paths << kept.copy;
        return paths;
    }

    QString m_root;
    std::shared_ptr<WorkingCopyFolder> m_folder;
    quint64 m_generation = 0;
    CancellationToken m_streamCancel;
};
