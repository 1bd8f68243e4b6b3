/*
 * Works out the folders a home scan uses, as cleaned paths, from environment variables, the
 * desktop's user-dirs.dirs file and defaults below the home. `fromProcess` collects the real home
 * and the variables, lets `forHome` resolve them, then adds the program's own folders. The order
 * inside `forHome` matters, because later folders are built from earlier ones.
 */
#include "Core/Services/JunkEnvironment.h"

#include "Core/Services/JunkCleanerService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
QString absoluteOr(const QHash<QString, QString>& variables, const QString& name, const QString& fallback)
{
    // An unset variable reads as an empty string, which is not absolute and so takes the fallback.
    // "/data//cache/" becomes "/data/cache"; "cache" is ignored.
    const QString value = variables.value(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QDir::cleanPath(fallback);
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs: "$HOME/…" or an absolute path, in double quotes.
QString downloadFolder(const QString& home, const QString& configHome)
{
    QFile file(configHome + QStringLiteral("/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("XDG_DOWNLOAD_DIR=")))
                continue;
            QString value = line.mid(int(qstrlen("XDG_DOWNLOAD_DIR=")));
            // The size check keeps a lone quote from counting as both the opening and the closing
            // one.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            // Five is the length of "$HOME": with the home "/home/ann", "$HOME/Files" becomes
            // "/home/ann/Files".
            if (value.startsWith(QLatin1String("$HOME")))
                value = home + value.mid(5);
            // "$HOME/" alone means the feature is off; fall back like the desktop does.
            if (QDir::isAbsolutePath(value) && QDir::cleanPath(value) != QDir::cleanPath(home))
                return QDir::cleanPath(value);
        }
    }
    return home + QStringLiteral("/Downloads");
}
} // namespace

JunkEnvironment JunkEnvironment::forHome(const QString& home, const QHash<QString, QString>& variables)
{
    JunkEnvironment env;
    env.home = QDir::cleanPath(home);
    env.cacheHome = absoluteOr(variables, QStringLiteral("XDG_CACHE_HOME"), env.home + QStringLiteral("/.cache"));
    env.stateHome = absoluteOr(variables, QStringLiteral("XDG_STATE_HOME"), env.home + QStringLiteral("/.local/state"));
    env.dataHome = absoluteOr(variables, QStringLiteral("XDG_DATA_HOME"), env.home + QStringLiteral("/.local/share"));
    env.configHome = absoluteOr(variables, QStringLiteral("XDG_CONFIG_HOME"), env.home + QStringLiteral("/.config"));
    // Needs `configHome` settled first, since user-dirs.dirs is looked up there.
    env.downloads = downloadFolder(env.home, env.configHome);
    const QString goCache = variables.value(QStringLiteral("GOCACHE"));
    if (goCache != QLatin1String("off"))
        env.goBuildCache =
            absoluteOr(variables, QStringLiteral("GOCACHE"), env.cacheHome + QStringLiteral("/go-build"));
    return env;
}

JunkEnvironment JunkEnvironment::fromProcess()
{
    QHash<QString, QString> variables;
    // Unset variables go in as empty strings, which `absoluteOr` treats like missing ones.
    for (const char* name : {"XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "GOCACHE"})
        variables.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    JunkEnvironment env = forHome(JunkCleanerService::realUserHomeURL().toLocalFile(), variables);
    const QString ownCache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!ownCache.isEmpty())
        env.ownPaths.append(QDir::cleanPath(ownCache));
    // applicationDirPath needs an application object, so without one this folder is left out.
    if (QCoreApplication::instance())
        env.ownPaths.append(QDir::cleanPath(QCoreApplication::applicationDirPath()));
    return env;
}
