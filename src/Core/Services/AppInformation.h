#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Facts about the program and the machine that the interface shows or decides on.
class AppInformation {
public:
    virtual ~AppInformation() = default;

    // The active instance; tests may replace it (nullptr restores the real one).
    static const AppInformation& current();
    static void setCurrent(std::unique_ptr<AppInformation> replacement);

    virtual QString version() const;                // the program version, e.g. "0.1.0"
    virtual QString buildNumber() const;            // the build, same as the version here
    virtual QString osDescription() const;          // e.g. "Debian GNU/Linux 12 (bookworm)"
    virtual QStringList preferredLanguages() const; // BCP 47 tags, most preferred first
};

// An information source with fixed answers, for tests.
class FixedAppInformation : public AppInformation {
public:
    QString fixedVersion = QStringLiteral(TOLVANE_VERSION);
    QString fixedOsDescription = QStringLiteral("Test OS");
    QStringList fixedPreferredLanguages;

    QString version() const override { return fixedVersion; }
    QString buildNumber() const override { return fixedVersion; }
    QString osDescription() const override { return fixedOsDescription; }
    QStringList preferredLanguages() const override { return fixedPreferredLanguages; }
};
