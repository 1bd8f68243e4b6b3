#pragma once

#include "Platform/Desktop/FlatpakInstallations.h"
#include "Platform/Desktop/PackageOwnership.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The applications installed for this user: launchers (desktop entries), AppImages and
// Flatpaks, each with the names it goes by. Only reads.
class AppCatalogue {
public:
    enum class Kind { desktopEntry, appImage, flatpak };

    struct Record {
        Kind kind = Kind::desktopEntry;
        QString path; // the entry file, the AppImage file or the Flatpak's deployment
        QString displayName;
        QString fileName; // the file name without its extension
        QString version;
        std::optional<QString> appId;
        std::optional<QString> iconPath;
        QStringList aliases;
        qint64 size = 0; // the file, the package's installed size or the Flatpak's
        // Belongs to the system or a package: listed, never removed here.
        bool isProtected = false;
        // The package of a protected entry, or of the program a user's launcher runs (such a
        // launcher is the user's, the program is not).
        QString packageName;
        bool programFromPackage = false;
        QString programPath; // what it runs, resolved, for telling its processes
        // The folder in the user's home that holds the program and nothing any other launcher
        // runs, named after the application; empty when there is none.
        QString programFolder;
        bool systemInstallation = false;
        QString flatpakRef;
        // The user's launchers of an AppImage, which go with it.
        QStringList launchers;
        QString scanRoot; // the folder it was found in
    };

    virtual ~AppCatalogue() = default;
    // `isCancelled` is asked between entries; a cancelled listing may be partial.
    virtual QList<Record> applications(const std::function<bool()>& isCancelled = {}) const = 0;
};

// This machine's applications: desktop entries of the XDG data folders, AppImages of the
// usual folders, Flatpaks of both installations, dpkg for who owns a system entry.
class LinuxAppCatalogue : public AppCatalogue {
public:
    struct Folders {
        QString home;
        QString dataHome;     // $XDG_DATA_HOME
        QStringList dataDirs; // $XDG_DATA_DIRS
        QStringList appImageFolders;
        QStringList preferredLanguages; // "zh-Hans-CN", "en-GB"…
        // The process's own values below `home` and `dataHome`.
        static Folders forHome(const QString& home, const QString& dataHome);
    };

    LinuxAppCatalogue(Folders folders, std::shared_ptr<const PackageOwnership> packages,
                      std::shared_ptr<const FlatpakInstallations> flatpaks);

    QList<Record> applications(const std::function<bool()>& isCancelled = {}) const override;

    // The shown name among `candidates`: with a preference for Chinese the first holding a
    // Han character; otherwise (or when none does) the first that is not blank, untrimmed;
    // else `fallback`.
    static QString chooseDisplayName(const QStringList& candidates, bool prefersChinese, const QString& fallback);
    static bool prefersChinese(const QStringList& languages);
    // An ELF file carrying the AppImage magic (type 1 or 2) at byte 8.
    static bool isAppImage(const QString& path);
    // The folder of `program` that belongs to the application called by `names`: the nearest
    // of its three closest folders whose name is one of the names (letters and digits only,
    // case ignored, a version after it allowed), inside `home` and not `home`, a real folder,
    // holding none of `others` (other applications' programs) and none of `keepOut` (the
    // user's XDG folders). Empty when there is none.
    static QString programFolder(const QString& program, const QStringList& names, const QString& home,
                                 const QStringList& others, const QStringList& keepOut);

private:
    Folders m_folders;
    std::shared_ptr<const PackageOwnership> m_packages;
    std::shared_ptr<const FlatpakInstallations> m_flatpaks;
};
