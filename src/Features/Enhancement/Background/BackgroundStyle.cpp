#include "Features/Enhancement/Background/BackgroundStyle.h"

#include "Core/Localization/AppLocalization.h"

namespace BackgroundStyles {

const QList<BackgroundStyle>& allCases()
{
    static const QList<BackgroundStyle> cases{BackgroundStyle::White, BackgroundStyle::Blue,
                                              BackgroundStyle::Red,   BackgroundStyle::Gradient,
                                              BackgroundStyle::Photo, BackgroundStyle::Transparent};
    return cases;
}

// Stored ids; what a reader sees is each style's title.
QString rawValue(BackgroundStyle style)
{
    switch (style) {
    case BackgroundStyle::White:
        return L10N_VERBATIM("白底");
    case BackgroundStyle::Blue:
        return L10N_VERBATIM("蓝底");
    case BackgroundStyle::Red:
        return L10N_VERBATIM("红底");
    case BackgroundStyle::Gradient:
        return L10N_VERBATIM("渐变蓝");
    case BackgroundStyle::Photo:
        return L10N_VERBATIM("照片背景");
    case BackgroundStyle::Transparent:
        return L10N_VERBATIM("透明 PNG");
    }
    return {};
}

std::optional<BackgroundStyle> fromRawValue(QStringView raw)
{
    for (BackgroundStyle style : allCases())
        if (rawValue(style) == raw)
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
    case BackgroundStyle::White:
    case BackgroundStyle::Photo:
        break;
    }
    return BackgroundReplacement::solid(Qt::white);
}

} // namespace BackgroundStyles
