#pragma once

#include <utility>

// How the tools' models and panels change a field of their state: only to another value, and
// only then do they tell their listeners.
namespace StateField {
// Gives `field` the `value`; true when it held another one (the caller then reports the change).
template <typename Field, typename Value>
bool assign(Field& field, Value&& value)
{
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    return true;
}
} // namespace StateField
