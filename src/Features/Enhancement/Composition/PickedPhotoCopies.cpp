/*
 * Copies picked photos into one working folder on a worker thread and hands the result back to the
 * receiver. start() makes the folder at the first pick, numbers the pick and queues a job that
 * works on captured values alone. When the result returns, its number decides whether it reaches
 * `finish` or its files are deleted.
 */
#include "Features/Enhancement/Composition/PickedPhotoCopies.h"

#include "Core/Services/FutureDelivery.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/WorkingCopyFolder.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

CompositionEnvironment CompositionEnvironment::live()
{
    CompositionEnvironment environment;
    environment.exporter = &FileExportService::live;
    // The container is asked for at every call, not kept, and a missing one yields null, which
    // callers must expect.
    environment.history = []() -> HistoryContext* {
        HistoryContainer* container = HistoryContainer::shared();
        return container ? &container->mainContext() : nullptr;
    };
    return environment;
}

PickedPhotoCopies::PickedPhotoCopies(QString workingRoot) : m_root(std::move(workingRoot)) {}

PickedPhotoCopies::~PickedPhotoCopies() = default;

QString PickedPhotoCopies::folderPath() const { return m_folder ? m_folder->path() : QString(); }

bool PickedPhotoCopies::start(QObject* receiver, const QList<PhotoPickerItemPtr>& items, const QString& word,
                              Decode decode, std::function<void(const Outcome&)> finish)
{
    // A folder from an earlier pick is reused. When making it fails, m_folder stays null and the
    // loading state is untouched, so the next pick can try again.
    if (!m_folder) {
        try {
            m_folder = std::make_shared<WorkingCopyFolder>(m_root);
        } catch (const std::exception&) {
            return false;
        }
    }
    // With picks 1 and 2 both running, the counter stands at 2: result 1 is discarded and leaves
    // m_loading true, and result 2 clears it.
    const quint64 generation = ++m_generation;
    m_loading = true;
    // The job holds the folder, so a screen closed meanwhile removes it only after the job.
    deliverResult(QtConcurrent::run([items, word, decode, folder = m_folder] {
                      Outcome outcome;
                      // Counts null and failed items too, so `finish` can tell how many were
                      // skipped: 5 items with 2 failures give 5 here and 3 copies.
                      outcome.requestedCount = int(items.size());
                      for (const PhotoPickerItemPtr& item : items) {
                          const QString copy = folder->newFilePath(word, QStringLiteral("jpg"));
                          const std::optional<qint64> bytes = item ? item->copyTo(copy) : std::nullopt;
                          // An empty copy counts as failed. The file is removed because a copy
                          // that failed may still have left something on disk.
                          if (!bytes || *bytes <= 0) {
                              QFile::remove(copy);
                              continue;
                          }
                          QImage preview;
                          if (decode) {
                              preview = decode(copy);
                              if (preview.isNull()) {
                                  QFile::remove(copy);
                                  continue;
                              }
                          }
                          outcome.copies.append({copy, item->displayName(), preview});
                      }
                      return outcome;
                  }),
                  receiver, [this, generation, finish = std::move(finish)](const Outcome& outcome) {
                      if (generation != m_generation) {
                          // A newer pick replaced this one: its copies are nobody's.
                          for (const Copy& copy : outcome.copies)
                              QFile::remove(copy.path);
                          return;
                      }
                      // Cleared before the callback, so `finish` already sees isLoading() as false
                      // and may start another pick.
                      m_loading = false;
                      finish(outcome);
                  });
    return true;
}

void PickedPhotoCopies::remove(const QStringList& paths) const
{
    // The added slash keeps a sibling with the same prefix from matching: for folder /t/ab, the
    // path /t/abc/x.jpg is left alone.
    for (const QString& path : paths)
        if (m_folder && path.startsWith(m_folder->path() + u'/'))
            QFile::remove(path);
}
