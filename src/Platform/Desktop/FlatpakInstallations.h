#pragma once

#include <QList>
#include <QString>

// The applications installed with Flatpak, per installation, and their removal.
class FlatpakInstallations {
public:
    struct App {
        QString id;        // "org.example.Editor"
        QString name;      // from the app's metadata; may be empty
        QString version;
        QString ref;       // "app/<id>/<arch>/<branch>"
        QString deployPath;
        qint64 installedBytes = 0;
        bool systemInstallation = false;
        friend bool operator==(const App&, const App&) = default;
    };

    virtual ~FlatpakInstallations() = default;
    // Every installed application of the user's and the system's installations; empty when
    // Flatpak has none (or is not set up).
    virtual QList<App> installedApps() const = 0;
    // Uninstalls one application; a system one is authorised through Flatpak's own prompt.
    // Returns an empty text on success, else the reason.
    virtual QString uninstall(const App& app) const = 0;
};

// libflatpak.
class LibflatpakInstallations : public FlatpakInstallations {
public:
    QList<App> installedApps() const override;
    QString uninstall(const App& app) const override;
};
