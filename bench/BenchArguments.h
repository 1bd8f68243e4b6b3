#pragma once

// The "--name=value" arguments of the one-job-per-process benchmark drivers, and the peak
// memory line they print.

#include <QString>
#include <QStringList>

#include <sys/resource.h>

// The value of "--name=…", or `fallback` when it is not given.
inline QString benchArgument(const QStringList& arguments, const QString& name, const QString& fallback = {})
{
    const QString prefix = QStringLiteral("--") + name + u'=';
    for (const QString& argument : arguments)
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    return fallback;
}

// Peak resident memory of this process so far, in megabytes.
inline long benchPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}
