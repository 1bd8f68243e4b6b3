#pragma once

#include <utility>

// The library's bars, banners and headers draw themselves from their inputs as a whole (their
// render()); each of their setters stores one input and draws again, and is this.
namespace PhotoLibraryRenderedInput {
template <typename Widget, typename Input, typename Value>
void set(Widget& widget, Input& input, Value&& value)
{
    input = std::forward<Value>(value);
    widget.render();
}
} // namespace PhotoLibraryRenderedInput
