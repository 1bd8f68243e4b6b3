#pragma once

#include "Core/Models/StateField.h"

#include <QObject>

#include <optional>
#include <utility>

// The QObject side of a tool screen's model: every change of its state ends with
// stateChanged(), which the screen renders from.

class ToolStateModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void stateChanged();

protected:
    void changed() { emit stateChanged(); }

    // Stores `value` in a field of the state and tells the screen, unless it is there already.
    template <typename T, typename Value>
    void assign(T& field, Value&& value)
    {
        if (StateField::assign(field, std::forward<Value>(value)))
            changed();
    }

    // Empties an optional field of the state and tells the screen, unless it is empty already.
    template <typename T>
    void clear(std::optional<T>& field)
    {
        if (StateField::reset(field))
            changed();
    }
};
