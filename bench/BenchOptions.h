#pragma once

#include <QString>
#include <QStringList>

// The value of "--name=value" among a program's arguments, or `fallback`.
inline QString benchOption(const QStringList& arguments, const QString& name, const QString& fallback = {})
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString& argument : arguments)
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    return fallback;
}
