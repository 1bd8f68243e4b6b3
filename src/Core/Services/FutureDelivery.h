#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>

#include <memory>
#include <utility>

// Hands the result of `future` to `onResult` on `receiver`'s thread. The watcher is a child
// of `receiver`, so a result that arrives after the receiver is gone reaches nobody; a
// cancelled future delivers nothing.
template <typename T, typename Function>
void deliverResult(const QFuture<T>& future, QObject* receiver, Function onResult)
{
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver, [watcher, onResult = std::move(onResult)] {
        if (!watcher->isCanceled() && watcher->future().resultCount() > 0)
            onResult(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(future);
}

// Runs `apply` on the GUI thread if the model behind `self` still exists then (a model clears
// the pointer when it goes; `self` is only read there).
template <typename Model, typename Apply>
void postToModel(const std::shared_ptr<Model*>& self, Apply apply)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, apply = std::move(apply)] {
            if (*self)
                apply(**self);
        },
        Qt::QueuedConnection);
}
