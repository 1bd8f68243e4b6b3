/*
 * Tallies paint events per widget through an event filter. watch() installs the filter and starts
 * a count, eventFilter() raises it as events pass, and reset() zeroes the counts without ending
 * the watch. The map holds bare pointers, so watched widgets must be alive when painted() asks
 * their names.
 */
#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    void watch(QWidget* widget)
    {
        if (!widget) {
            ADD_FAILURE() << "no widget to watch";
            return;
        }
        widget->installEventFilter(this);
        m_counts.insert(widget, 0);
    }
    // Gives 0 for a widget that was never watched.
    int paints(QWidget* widget) const { return m_counts.value(widget); }
    // The watched widgets that were painted, by object name (or class).
    QStringList painted() const
    {
        QStringList names;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            if (it.value() > 0)
                names.append(it.key()->objectName().isEmpty() ? QString::fromLatin1(it.key()->metaObject()->className())
                                                              : it.key()->objectName());
        return names;
    }
    void reset()
    {
        for (auto it = m_counts.begin(); it != m_counts.end(); ++it)
            it.value() = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast holds because watch() installs the filter on widgets only.
        if (event->type() == QEvent::Paint)
            ++m_counts[static_cast<QWidget*>(watched)];
        // Lets the event through, so the widget still paints.
        return false;
    }

private:
    QHash<QWidget*, int> m_counts;
};
