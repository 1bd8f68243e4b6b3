#pragma once

#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/TrashMover.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Pieces the two disk tool screens share.
namespace DiskToolSupport {

// The user's Trash, per volume, as the desktop keeps it.
TrashMover userTrash();

// The real folder behind a picked path (links resolved once, so a picked link to a folder is
// scanned; the walk below it follows none); the cleaned path when it cannot be resolved.
QString resolvedFolder(const QString& folder);

// "a、b、c" and, past three names, the count of the others ("and 2 more").
QString namedFiles(const QStringList& names);

// A long job of a screen: asked for on the GUI thread (tests hand in their own), it gives the
// work that then runs on a worker.
template <typename Result>
using Job = std::function<Result()>;

// The message of a job that ended without a result.
QString interruptedText();

// Runs `work` through the tool run (it writes no outputs of its own to record): `done(result)`
// on the GUI thread while `receiver` lives, or else `failed(message)` with what the work threw,
// or that it was interrupted.
template <typename Result, typename Done, typename Failed>
void run(QObject* receiver, Job<Result> work, Done done, Failed failed)
{
    struct Attempt {
        std::optional<Result> result;
        QString failure;
    };
    ToolRun::start(
        receiver, ToolEnvironment{}, {},
        [work = std::move(work)](const ToolRun::Context&) {
            Attempt attempt;
            try {
                attempt.result.emplace(work());
            } catch (const OperationCancelled&) {
                attempt.failure = interruptedText();
            } catch (const std::exception& error) {
                attempt.failure = QString::fromUtf8(error.what());
            } catch (...) {
                attempt.failure = interruptedText();
            }
            return attempt;
        },
        [done = std::move(done), failed = std::move(failed)](ToolRun::Outcome<Attempt> outcome) {
            if (outcome.result && outcome.result->result)
                return done(*outcome.result->result);
            failed(outcome.result ? outcome.result->failure : interruptedText());
        });
}

// The latest progress of a job: the job writes from its thread as often as it likes, and the
// GUI thread is asked to read it only when it has read the one before, so a fast job never
// floods the event queue.
class ProgressSlot {
public:
    // Stores the report; true when the reader must be asked to take it.
    bool put(double fraction, const QString& status)
    {
        std::lock_guard lock(m_mutex);
        m_fraction = fraction;
        m_status = status;
        return !std::exchange(m_pending, true);
    }
    std::pair<double, QString> take()
    {
        std::lock_guard lock(m_mutex);
        m_pending = false;
        return {m_fraction, m_status};
    }

private:
    std::mutex m_mutex;
    double m_fraction = 0;
    QString m_status;
    bool m_pending = false;
};

} // namespace DiskToolSupport
