#pragma once

#include <optional>
#include <utility>

// How the tools' models and panels change a field of their state: only to another value, and
// only then do they tell their listeners (the caller does, when these say something changed).
namespace StateField {
// Gives `field` the `value`; true when it held another one.
template <typename Field, typename Value>
bool assign(Field& field, Value&& value)
{
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    return true;
}

// Empties `field`; true when it held a value.
template <typename T>
bool reset(std::optional<T>& field)
{
    if (!field)
        return false;
    field.reset();
    return true;
}
} // namespace StateField
