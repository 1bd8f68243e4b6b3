#pragma once

#include "Core/Models/StateField.h"

#include <QObject>

#include <optional>
#include <utility>

// The QObject side of the conversion screens' models (the code generators, the text encoding
// converter, the text comparison): every change of their state ends with stateChanged(),
// which their screens render from.

class ToolStateModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void stateChanged();

protected:
    void changed() { emit stateChanged(); }

    // Stores `value` in a field of the state and tells the screen, unless it is there already.
    template <typename T>
    void assign(T& field, T value)
    {
        if (StateField::assign(field, std::move(value)))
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
