#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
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

// One case of an enumeration beside one of its texts (its stored raw value, a string key or a
// symbol name). A table of these, in the enumeration's listed order, replaces a switch per text.
template <typename Enum>
struct EnumText {
    Enum value;
    QStringView text;
};

namespace EnumTexts {
// The text of `value`; empty for a value the table does not hold.
template <typename Enum, std::size_t N>
QString text(const EnumText<Enum> (&table)[N], Enum value)
{
    for (const EnumText<Enum>& row : table)
        if (row.value == value)
            return row.text.toString();
    return {};
}

// The first case whose text equals `text` exactly (case-sensitive).
template <typename Enum, std::size_t N>
std::optional<Enum> find(const EnumText<Enum> (&table)[N], QStringView text)
{
    for (const EnumText<Enum>& row : table)
        if (row.text == text)
            return row.value;
    return std::nullopt;
}

// The table's cases in its order.
template <typename Enum, std::size_t N>
QList<Enum> cases(const EnumText<Enum> (&table)[N])
{
    QList<Enum> out;
    out.reserve(qsizetype(N));
    for (const EnumText<Enum>& row : table)
        out.append(row.value);
    return out;
}
} // namespace EnumTexts

// The raw-value side of an enumeration stored as strings: `Names` (the struct deriving from this)
// holds `rawValues`, a table of every case once, in the enumeration's listed order, with its
// stored text. Its other texts stay the struct's own.
template <typename Names, typename Enum>
struct EnumRawValues {
    // The stored text of `value`. A value the table does not hold reads as the struct's
    // `unknownReadsAs` where it names one, else as empty.
    static QString rawValue(Enum value)
    {
        const QString text = EnumTexts::text(Names::rawValues, value);
        if constexpr (requires { Names::unknownReadsAs; })
            return text.isEmpty() ? EnumTexts::text(Names::rawValues, Names::unknownReadsAs) : text;
        return text;
    }
    // The case stored as `raw` (exact, case-sensitive).
    static std::optional<Enum> fromRawValue(QStringView raw) { return EnumTexts::find(Names::rawValues, raw); }
    // Every case, in the table's order.
    static const QList<Enum>& allCases()
    {
        static const QList<Enum> cases = EnumTexts::cases(Names::rawValues);
        return cases;
    }
};
