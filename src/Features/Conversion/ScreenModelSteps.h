#pragma once

#include <optional>
#include <utility>

// Steps the models of the conversion and file-tool screens take alike.
namespace ScreenModelSteps {

// Clears a message the user closed; the screen hears of it only when there was one.
template <typename Model, typename T>
void dismiss(Model* model, std::optional<T>& message)
{
    if (!message)
        return;
    message.reset();
    emit model->stateChanged();
}

// Sets a field the user edits; the screen hears of it only when the value changes.
template <typename Model, typename T, typename Value>
void assign(Model* model, T& field, Value&& value)
{
    if (field == value)
        return;
    field = std::forward<Value>(value);
    emit model->stateChanged();
}

} // namespace ScreenModelSteps
