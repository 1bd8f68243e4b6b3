#pragma once

#include "Core/Services/TrashMover.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The folders a home scan looks at, resolved once per scan. The process's own values come
// from `fromProcess`; tests build one over a fixture home.
struct JunkEnvironment {
    QString home;
    QString cacheHome;    // $XDG_CACHE_HOME, else ~/.cache
    QString stateHome;    // $XDG_STATE_HOME, else ~/.local/state
    QString dataHome;     // $XDG_DATA_HOME, else ~/.local/share
    QString configHome;   // $XDG_CONFIG_HOME, else ~/.config
    QString downloads;    // XDG_DOWNLOAD_DIR of user-dirs.dirs, else ~/Downloads
    QString goBuildCache; // $GOCACHE, else <cacheHome>/go-build; empty when Go's cache is off
    // Our own folders (the program's cache, its installation): never listed as junk.
    QStringList ownPaths;
    // Where the volumes begin, for the Trash of a file on another volume; empty means the
    // system's mount points.
    TrashMover::TopdirOf trashTopdirs;

    // Resolves the folders the way the desktop does, from `variables` (XDG_*, GOCACHE; HOME
    // is `home`); relative values are ignored, as the XDG rules say.
    static JunkEnvironment forHome(const QString& home, const QHash<QString, QString>& variables = {});
    // The real user's home (password database) with this process's variables.
    static JunkEnvironment fromProcess();
};
