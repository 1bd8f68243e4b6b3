#pragma once

#include "Platform/Desktop/CommandRunner.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// Which installed package owns a file, with the package's version and installed size.
class PackageOwnership {
public:
    struct Package {
        QString name;
        QString version;
        qint64 installedBytes = 0;
        friend bool operator==(const Package&, const Package&) = default;
    };

    virtual ~PackageOwnership() = default;
    // The owners of the files directly inside `folder`, by path; files no package owns are
    // absent.
    virtual QHash<QString, Package> ownersInFolder(const QString& folder) const = 0;
};

// The Debian package database through dpkg-query: one search per folder, then one query for
// the versions and sizes of the packages found.
class DpkgPackageOwnership : public PackageOwnership {
public:
    explicit DpkgPackageOwnership(std::shared_ptr<const CommandRunner> runner = {});
    QHash<QString, Package> ownersInFolder(const QString& folder) const override;

    // "pkg[:arch][, pkg2…]: /path" lines; diversions and lines without a path are skipped.
    static QHash<QString, QString> parseSearchOutput(const QByteArray& output);
    // "name\tversion\tinstalled-size (KiB)" lines.
    static QHash<QString, Package> parseStatusOutput(const QByteArray& output);
    // The owner of one file, asked on its own (what the folder search saves).
    QString ownerOfFile(const QString& path) const;

private:
    std::shared_ptr<const CommandRunner> m_runner;
};
