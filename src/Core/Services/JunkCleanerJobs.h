#pragma once

#include "Core/Models/JunkCleanResult.h"
#include "Core/Models/JunkScanResult.h"
#include "Core/Services/JunkCleanerService.h"

#include "Core/Localization/AppLocalization.h"

#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>

#include <functional>
#include <memory>
#include <optional>

// The two long jobs of the screens that clean junk (the junk cleaner and the home page's health
// scan), as functions so tests can hand in jobs that fail or wait. A screen's own jobs run on
// one service the functions share; whoever holds a copy keeps that service (and its thread) alive.
struct JunkCleanerJobs {
    std::function<QFuture<JunkScanResult>(const std::optional<QString>& folder, JunkCleanerService::ScanProgress)> scan;
    std::function<QFuture<JunkCleanResult>(const QList<JunkItem>& items, bool useTrash,
                                           JunkCleanerService::CleanProgress)>
        clean;

    static JunkCleanerJobs forService(std::shared_ptr<JunkCleanerService> service);

    // Keeps `jobs` (and with them their service, whose destructor waits for its thread) alive
    // until `job` has ended, so a screen that goes while a job runs never blocks the GUI thread.
    static void keepAliveUntilFinished(const QFuture<void>& job, const JunkCleanerJobs& jobs);
};

// Hands the outcome of a junk job to `onResult` or `onError` (its message; a cancelled or
// empty job reads as interrupted) on `receiver`'s thread. The watcher is the receiver's child:
// once the receiver is gone, nothing is delivered.
template <typename T, typename OnResult, typename OnError>
void watchJunkJob(const QFuture<T>& future, QObject* receiver, OnResult onResult, OnError onError)
{
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, onResult = std::move(onResult), onError = std::move(onError)] {
                         watcher->deleteLater();
                         try {
                             // Rethrows what the job threw, before a missing result is judged.
                             QFuture<T> future = watcher->future();
                             future.waitForFinished();
                             if (future.isCanceled() || future.resultCount() < 1) {
                                 onError(AppLocalization::string(QStringLiteral("junk.error.interrupted")));
                                 return;
                             }
                             onResult(watcher->result());
                         } catch (const QUnhandledException& wrapped) {
                             // What the job threw, not the wrapper's "std::exception".
                             try {
                                 if (wrapped.exception())
                                     std::rethrow_exception(wrapped.exception());
                                 onError(QString::fromLocal8Bit(wrapped.what()));
                             } catch (const std::exception& error) {
                                 onError(QString::fromUtf8(error.what()));
                             } catch (...) {
                                 onError(AppLocalization::string(QStringLiteral("junk.error.interrupted")));
                             }
                         } catch (const QException& error) {
                             onError(QString::fromLocal8Bit(error.what()));
                         } catch (const std::exception& error) {
                             onError(QString::fromUtf8(error.what()));
                         }
                     });
    watcher->setFuture(future);
}
