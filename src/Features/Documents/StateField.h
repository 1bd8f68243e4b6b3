#pragma once

#include <optional>
#include <utility>

// Sets `field` to `value`; true when that changed it, for setters that tell their screen only
// when something changed.
template <typename T, typename V>
bool assignIfChanged(T& field, V&& value)
{
    if (field == value)
        return false;
    field = std::forward<V>(value);
    return true;
}

// Empties `field`; true when it held a value.
template <typename T>
bool resetIfSet(std::optional<T>& field)
{
    if (!field)
        return false;
    field.reset();
    return true;
}
