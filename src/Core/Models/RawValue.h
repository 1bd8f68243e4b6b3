#pragma once

#include <QList>
#include <QStringView>

#include <optional>

// The case whose raw value equals `raw` exactly (case-sensitive), for enumerations stored
// as strings.
template <typename Enum, typename RawOf>
std::optional<Enum> caseForRawValue(const QList<Enum>& cases, RawOf rawValueOf, QStringView raw)
{
    for (Enum c : cases)
        if (rawValueOf(c) == raw)
            return c;
    return std::nullopt;
}
