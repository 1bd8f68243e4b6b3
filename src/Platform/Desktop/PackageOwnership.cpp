/*
 * Maps files to Debian packages by running dpkg-query and parsing its text output. The folder
 * lookup takes two steps: a path search gives path and package pairs, then one status query for
 * the distinct package names supplies version and size, and the two are joined by package name.
 * Both parsers cut the architecture qualifier from the name, since that join needs identical keys.
 */
#include "Platform/Desktop/PackageOwnership.h"

#include <QDir>
#include <QSet>

#include <limits>
#include <utility>

DpkgPackageOwnership::DpkgPackageOwnership(std::shared_ptr<const CommandRunner> runner)
    : m_runner(runner ? std::move(runner) : std::make_shared<ProcessCommandRunner>())
{
}

QHash<QString, QString> DpkgPackageOwnership::parseSearchOutput(const QByteArray& output)
{
    QHash<QString, QString> owners;
    for (const QByteArray& rawLine : output.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("diversion by"))
            || line.startsWith(QLatin1String("local diversion")))
            continue;
        // The space and slash keep an architecture colon from ending the name: "libc6:amd64,
        // libc6:i386: /usr/lib/x" splits before the path, giving package "libc6" and path
        // "/usr/lib/x". Skipping two characters keeps the leading slash.
        const qsizetype separator = line.indexOf(QLatin1String(": /"));
        if (separator <= 0)
            continue;
        const QString path = QDir::cleanPath(line.mid(separator + 2));
        // The first package of a shared file; the architecture qualifier is not part of the name.
        QString package = line.left(separator).section(QLatin1Char(','), 0, 0).trimmed();
        package = package.section(QLatin1Char(':'), 0, 0);
        if (!package.isEmpty())
            owners.insert(path, package);
    }
    return owners;
}

QHash<QString, PackageOwnership::Package> DpkgPackageOwnership::parseStatusOutput(const QByteArray& output)
{
    QHash<QString, Package> packages;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || fields.at(0).trimmed().isEmpty())
            continue;
        Package package;
        package.name = QString::fromUtf8(fields.at(0).trimmed()).section(QLatin1Char(':'), 0, 0);
        package.version = QString::fromUtf8(fields.at(1).trimmed());
        // An empty or non-numeric size leaves installedBytes at 0; "2048" becomes 2097152 bytes.
        bool ok = false;
        const qint64 kib = fields.at(2).trimmed().toLongLong(&ok);
        // A damaged status field is read as unknown rather than wrapped.
        if (ok && kib > 0 && kib < std::numeric_limits<qint64>::max() / 1024)
            package.installedBytes = kib * 1024;
        packages.insert(package.name, package);
    }
    return packages;
}

QHash<QString, PackageOwnership::Package> DpkgPackageOwnership::ownersInFolder(const QString& folder) const
{
    QHash<QString, Package> result;
    const QString pattern = QDir::cleanPath(folder) + QStringLiteral("/*");
    const CommandRunner::Result search =
        m_runner->run(QStringLiteral("dpkg-query"), {QStringLiteral("--search"), pattern});
    // dpkg-query exits with 1 when nothing matched; what it printed still counts.
    if (!search.started || search.timedOut)
        return result;
    const QHash<QString, QString> owners = parseSearchOutput(search.standardOutput);
    QSet<QString> names;
    // The asterisk in the search also matches slashes, so deeper paths come back too; a package is
    // asked about only if one of its paths has this folder as its parent.
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (QDir::cleanPath(it.key()).section(QLatin1Char('/'), 0, -2) == QDir::cleanPath(folder))
            names.insert(it.value());
    // Without a package name, --show would list every package in the database.
    if (names.isEmpty())
        return result;
    QStringList arguments{QStringLiteral("--show"),
                          QStringLiteral("--showformat=${Package}\\t${Version}\\t${Installed-Size}\\n")};
    arguments += QStringList(names.cbegin(), names.cend());
    const QHash<QString, Package> packages =
        parseStatusOutput(m_runner->run(QStringLiteral("dpkg-query"), arguments).standardOutput);
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        if (!names.contains(it.value()))
            continue;
        // A package missing from the status reply yields a default entry, so the name is set here
        // while the version stays empty and the size 0.
        Package package = packages.value(it.value());
        package.name = it.value();
        result.insert(it.key(), package);
    }
    return result;
}

// Only an exact match of the cleaned path counts; with no match, or no output at all, the result
// is an empty string.
QString DpkgPackageOwnership::ownerOfFile(const QString& path) const
{
    const CommandRunner::Result search =
        m_runner->run(QStringLiteral("dpkg-query"), {QStringLiteral("--search"), path});
    return parseSearchOutput(search.standardOutput).value(QDir::cleanPath(path));
}
