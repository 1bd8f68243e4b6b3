#pragma once

#include "Core/Models/RawValue.h"

#include <QString>

#include <cstddef>

namespace PrivacyEnumText {

// The text of `value` in `table`; a value outside the enumeration reads as its last case, as the
// stored settings of these tools always have.
template <typename Enum, std::size_t N>
QString textOrLast(const EnumText<Enum> (&table)[N], Enum value)
{
    const QString text = EnumTexts::text(table, value);
    return text.isEmpty() ? table[N - 1].text.toString() : text;
}

} // namespace PrivacyEnumText
