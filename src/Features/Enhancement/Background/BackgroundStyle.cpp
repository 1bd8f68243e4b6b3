/*
 * Ties each background style to its stored id, its localized title and the fill an export composes
 * on. One static table feeds the ordered list and both lookups, and the title key is built from
 * the id, so changing an id also changes which translation is looked up. The fills come from a
 * separate switch.
 */
#include "Features/Enhancement/Background/BackgroundStyle.h"

#include "Core/Localization/AppLocalization.h"

namespace BackgroundStyles {

namespace {
// Each style beside its stored id, in the order of the chips; what a reader sees is the title.
const QList<QPair<BackgroundStyle, QString>>& rawValues()
{
    static const QList<QPair<BackgroundStyle, QString>> rows{
        {BackgroundStyle::White, L10N_VERBATIM("白底")},     {BackgroundStyle::Blue, L10N_VERBATIM("蓝底")},
        {BackgroundStyle::Red, L10N_VERBATIM("红底")},       {BackgroundStyle::Gradient, L10N_VERBATIM("渐变蓝")},
        {BackgroundStyle::Photo, L10N_VERBATIM("照片背景")}, {BackgroundStyle::Transparent, L10N_VERBATIM("透明 PNG")},
    };
    return rows;
}
} // namespace

const QList<BackgroundStyle>& allCases()
{
    // Built from the table once, on the first call; later calls return the same list by reference.
    static const QList<BackgroundStyle> cases = [] {
        QList<BackgroundStyle> styles;
        for (const auto& [style, raw] : rawValues())
            styles.append(style);
        return styles;
    }();
    return cases;
}

QString rawValue(BackgroundStyle style)
{
    for (const auto& [candidate, raw] : rawValues())
        if (candidate == style)
            return raw;
    // A style without a row gets an empty id.
    return {};
}

std::optional<BackgroundStyle> fromRawValue(QStringView raw)
{
    // The match is exact; an id not in the table gives nullopt, and the caller picks the fallback.
    for (const auto& [style, candidate] : rawValues())
        if (candidate == raw)
            return style;
    return std::nullopt;
}

QString title(BackgroundStyle style)
{
    return AppLocalization::string(QStringLiteral("background-replacement.style.") + rawValue(style));
}

QColor gradientStart()
{
    return QColor::fromRgbF(0.35f, 0.6f, 0.98f);
}
QColor gradientEnd()
{
    return QColor::fromRgbF(0.75f, 0.88f, 0.98f);
}

BackgroundReplacement replacementModel(BackgroundStyle style)
{
    switch (style) {
    case BackgroundStyle::Blue:
        return BackgroundReplacement::solid(QColor::fromRgbF(0.26f, 0.53f, 0.96f));
    case BackgroundStyle::Red:
        return BackgroundReplacement::solid(QColor::fromRgbF(0.88f, 0.18f, 0.22f));
    case BackgroundStyle::Gradient:
        return BackgroundReplacement::gradient(gradientStart(), gradientEnd());
    case BackgroundStyle::Transparent:
        return BackgroundReplacement::solid(Qt::transparent);
    // White and Photo leave the switch for the white fill below; with no default label, a compiler
    // can warn about a style added without a case.
    case BackgroundStyle::White:
    case BackgroundStyle::Photo:
        break;
    }
    return BackgroundReplacement::solid(Qt::white);
}

} // namespace BackgroundStyles
