#pragma once

#include "Core/Models/StateField.h"

#include <optional>
#include <utility>

// Steps the models of the conversion and file-tool screens take alike.
namespace ScreenModelSteps {

// Clears a message the user closed; the screen hears of it only when there was one.
template <typename Model, typename T>
void dismiss(Model* model, std::optional<T>& message)
{
    if (StateField::reset(message))
        emit model->stateChanged();
}

// Sets a field the user edits; the screen hears of it only when the value changes.
template <typename Model, typename T, typename Value>
void assign(Model* model, T& field, Value&& value)
{
    if (StateField::assign(field, std::forward<Value>(value)))
        emit model->stateChanged();
}

} // namespace ScreenModelSteps
