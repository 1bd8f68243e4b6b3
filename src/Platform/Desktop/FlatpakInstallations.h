#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The applications installed with Flatpak, per installation, and their removal.
class FlatpakInstallations {
public:
    struct App {
        QString id;   // "org.example.Editor"
        QString name; // from the app's metadata; may be empty
        QString version;
        QString ref; // "app/<id>/<arch>/<branch>"
        QString deployPath;
        qint64 installedBytes = 0;
        bool systemInstallation = false;
        QString installationPath; // the installation's folder, for the removal
        friend bool operator==(const App&, const App&) = default;
    };

    virtual ~FlatpakInstallations() = default;
    // Every installed application of the user's and the system's installations; empty when
    // Flatpak has none (or is not set up).
    virtual QList<App> installedApps() const = 0;
    // Whether Flatpak is on this machine at all: its program, or an installation to read.
    virtual bool isPresent() const = 0;
    // Uninstalls one application; a system one is authorised through Flatpak's own prompt.
    // Returns an empty text on success, else the reason.
    virtual QString uninstall(const App& app) const = 0;
};

// libflatpak. Opening an installation makes its folders and repository when they are not
// there yet, so only installations that already exist are opened: a listing writes nothing.
class LibflatpakInstallations : public FlatpakInstallations {
public:
    struct Locations {
        QString user;       // $FLATPAK_USER_DIR, else $XDG_DATA_HOME/flatpak
        QStringList system; // $FLATPAK_SYSTEM_DIR (else /var/lib/flatpak), then the Path of
                            // each /etc/flatpak/installations.d/*.conf installation
        QString program;    // the flatpak program, empty when it is not installed
        // This process's own values; `dataHome` stands for $XDG_DATA_HOME.
        static Locations fromEnvironment(const QString& dataHome);
    };

    explicit LibflatpakInstallations(Locations locations);

    QList<App> installedApps() const override;
    bool isPresent() const override;
    QString uninstall(const App& app) const override;

    // The "Path" of every installation in the text of an installations.d file.
    static QStringList installationPaths(const QByteArray& configText);

private:
    Locations m_locations;
};
