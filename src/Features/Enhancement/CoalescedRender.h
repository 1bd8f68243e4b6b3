#pragma once

#include "Core/Services/FutureDelivery.h"

#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <utility>

// A live preview drawn off the GUI thread, one render at a time: a change made while one runs
// waits for it, and only the newest waiting change is drawn next, so a dragged control never
// queues renders nobody will see. Lives on the GUI thread with its screen's model.
class CoalescedRender {
public:
    // Whether what shows is of the newest change (no render runs or waits).
    bool isCurrent() const { return !m_running && !m_pending; }
    // Something changed with nothing to draw: a render under way is of no use any more.
    void drop() { ++m_generation; }

    // Draws `render()` on a worker, or notes that it waits while one runs. When it ends,
    // `land(picture)` gets a picture of the newest change, or of an earlier one while a newer
    // one waits (it is still nearer than what shows); then `settled(waiting)` runs, where the
    // screen starts the waiting change again and says that it changed.
    template <typename Render, typename Land>
    void request(QObject* receiver, Render render, Land land, std::function<void(bool waiting)> settled)
    {
        ++m_generation;
        if (m_running) {
            m_pending = true;
            return;
        }
        m_running = true;
        m_pending = false;
        const quint64 generation = m_generation;
        deliverResult(QtConcurrent::run(std::move(render)), receiver,
                      [this, generation, land = std::move(land), settled = std::move(settled)](const auto& picture) {
                          m_running = false;
                          if (generation == m_generation || m_pending)
                              land(picture);
                          settled(m_pending);
                      });
    }

private:
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_pending = false;
};
