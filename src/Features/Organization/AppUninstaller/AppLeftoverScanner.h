#pragma once

#include "Features/Organization/AppUninstaller/AppUninstallerRecords.h"
#include "Core/Services/JunkEnvironment.h"
#include "Core/Services/DirectorySize.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Finds what an application left in the user's folders: for each of its names and for its
// id, the entry of that name directly inside the data, cache, config and state folders, and
// for the id its Flatpak data folder and autostart entry. Only reads. Names shared by the
// desktop or by many programs (icons, fonts, Trash…) are never taken for an application's.
class AppLeftoverScanner {
public:
    struct Candidate {
        QString folder; // one of the environment's folders
        QString name;   // one path component
        AppResidualType type = AppResidualType::applicationSupport;
    };

    explicit AppLeftoverScanner(JunkEnvironment environment,
                                DirectorySize::Sizing sizing = DirectorySize::Sizing::logical);

    // The leftovers found, in candidate order, each path once; empty entries are left out.
    QList<AppResidualItem> scanResiduals(const QStringList& names, const std::optional<QString>& appId) const;
    // The paths examined for these names and id, in order (duplicates included).
    QList<Candidate> candidates(const QStringList& names, const std::optional<QString>& appId) const;

    // Whether `name` is one of the shared names no application owns (case ignored).
    static bool isSharedName(const QString& name);
    // A name usable as one path component: not empty, not "." or "..", no "/" or NUL.
    static bool isPlainComponent(const QString& name);

private:
    JunkEnvironment m_environment;
    DirectorySize::Sizing m_sizing;
};
