/*
 * Lists and removes Flatpak applications through libflatpak, working from a fixed set of
 * installation folders. Locations::fromEnvironment() collects those folders, and every later step
 * goes through openFlatpakInstallation(), which refuses a folder without a repository.
 * installedApps() stores the installation's path and kind in each App, and uninstall() uses them
 * to open the same installation again. GLib errors are passed by pointer and must be taken and
 * freed by takeFlatpakError() before the pointer is used for another call.
 */
#include "Platform/Desktop/FlatpakInstallations.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <flatpak.h>
#pragma pop_macro("signals")

#include <limits>
#include <memory>

namespace {
// Lets unique_ptr drop a GObject reference, so early returns release what they hold.
struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using FlatpakObject = std::unique_ptr<T, GObjectUnref>;

// Frees the error and returns its text. Callers that ignore the result use it just to release the
// error.
QString takeFlatpakError(GError* error)
{
    if (!error)
        return {};
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message;
}

// An installation that exists has its repository; one without is never opened (opening
// would make it).
bool hasFlatpakRepository(const QString& installation)
{
    return !installation.isEmpty() && QFileInfo(installation + QStringLiteral("/repo")).isDir();
}

FlatpakObject<FlatpakInstallation> openFlatpakInstallation(const QString& path, bool user, GError** error)
{
    // Returns null without setting the error in this case, so callers must cope with a null result
    // that has no message.
    if (!hasFlatpakRepository(path))
        return nullptr;
    FlatpakObject<GFile> folder(g_file_new_for_path(QFile::encodeName(path).constData()));
    return FlatpakObject<FlatpakInstallation>(flatpak_installation_new_for_path(folder.get(), user, nullptr, error));
}

void appendInstalled(FlatpakInstallation* installation, const QString& path, bool system,
                     QList<FlatpakInstallations::App>& apps)
{
    GError* error = nullptr;
    GPtrArray* refs =
        flatpak_installation_list_installed_refs_by_kind(installation, FLATPAK_REF_KIND_APP, nullptr, &error);
    // A failed listing adds nothing and isn't reported; the error is only freed, and other
    // installations are still read.
    takeFlatpakError(error);
    if (!refs)
        return;
    for (guint i = 0; i < refs->len; ++i) {
        auto* installed = FLATPAK_INSTALLED_REF(g_ptr_array_index(refs, i));
        auto* ref = FLATPAK_REF(installed);
        FlatpakInstallations::App app;
        app.id = QString::fromUtf8(flatpak_ref_get_name(ref));
        app.name = QString::fromUtf8(flatpak_installed_ref_get_appdata_name(installed));
        app.version = QString::fromUtf8(flatpak_installed_ref_get_appdata_version(installed));
        gchar* formatted = flatpak_ref_format_ref(ref);
        app.ref = QString::fromUtf8(formatted);
        g_free(formatted);
        app.deployPath = QString::fromUtf8(flatpak_installed_ref_get_deploy_dir(installed));
        const guint64 size = flatpak_installed_ref_get_installed_size(installed);
        // A size that doesn't fit in qint64 would turn negative in the cast, so it is stored as 0.
        app.installedBytes = size > guint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(size);
        app.systemInstallation = system;
        app.installationPath = path;
        apps.append(app);
    }
    g_ptr_array_unref(refs);
}
} // namespace

LibflatpakInstallations::Locations LibflatpakInstallations::Locations::fromEnvironment(const QString& dataHome)
{
    Locations locations;
    const QString userDir = qEnvironmentVariable("FLATPAK_USER_DIR");
    // A relative or unset FLATPAK_USER_DIR is ignored in favour of the data folder. The paths are
    // cleaned so that the duplicate check below can compare them as plain text.
    locations.user = QDir::cleanPath(QDir::isAbsolutePath(userDir) ? userDir : dataHome + QStringLiteral("/flatpak"));
    const QString systemDir = qEnvironmentVariable("FLATPAK_SYSTEM_DIR");
    locations.system.append(QDir::isAbsolutePath(systemDir) ? QDir::cleanPath(systemDir)
                                                            : QStringLiteral("/var/lib/flatpak"));
    const QString configDir = qEnvironmentVariable("FLATPAK_CONFIG_DIR");
    const QDir installations((QDir::isAbsolutePath(configDir) ? configDir : QStringLiteral("/etc/flatpak"))
                             + QStringLiteral("/installations.d"));
    // Files are taken in name order, which fixes the order of the system list. At most 64 KiB of
    // each is read, and a path already listed, such as the default one, isn't added again.
    for (const QString& name : installations.entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name)) {
        QFile file(installations.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            for (const QString& path : installationPaths(file.read(64 * 1024)))
                if (!locations.system.contains(path))
                    locations.system.append(path);
    }
    locations.program = QStandardPaths::findExecutable(QStringLiteral("flatpak"));
    return locations;
}

LibflatpakInstallations::LibflatpakInstallations(Locations locations) : m_locations(std::move(locations)) {}

QStringList LibflatpakInstallations::installationPaths(const QByteArray& configText)
{
    QStringList paths;
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_data(file, configText.constData(), gsize(configText.size()), G_KEY_FILE_NONE, nullptr)) {
        gchar** groups = g_key_file_get_groups(file, nullptr);
        for (gchar** group = groups; group && *group; ++group) {
            // The trailing space belongs to the prefix: a group reads [Installation "extra"], and
            // the quoted part is its id. Other groups are skipped.
            if (!g_str_has_prefix(*group, "Installation "))
                continue;
            gchar* path = g_key_file_get_string(file, *group, "Path", nullptr);
            const QString text = path ? QFile::decodeName(QByteArray(path)).trimmed() : QString();
            g_free(path);
            // A missing or relative Path is dropped, as it would otherwise be resolved against the
            // current folder.
            if (QDir::isAbsolutePath(text))
                paths.append(QDir::cleanPath(text));
        }
        g_strfreev(groups);
    }
    g_key_file_free(file);
    return paths;
}

bool LibflatpakInstallations::isPresent() const
{
    if (!m_locations.program.isEmpty() || hasFlatpakRepository(m_locations.user))
        return true;
    for (const QString& path : m_locations.system)
        if (hasFlatpakRepository(path))
            return true;
    return false;
}

QList<FlatpakInstallations::App> LibflatpakInstallations::installedApps() const
{
    QList<App> apps;
    GError* error = nullptr;
    if (const auto user = openFlatpakInstallation(m_locations.user, true, &error))
        appendInstalled(user.get(), m_locations.user, false, apps);
    takeFlatpakError(error);
    for (const QString& path : m_locations.system) {
        // The pointer must be null again before reuse: the previous error has been freed, and GLib
        // expects an unset error on entry.
        error = nullptr;
        if (const auto system = openFlatpakInstallation(path, false, &error))
            appendInstalled(system.get(), path, true, apps);
        takeFlatpakError(error);
    }
    return apps;
}

QString LibflatpakInstallations::uninstall(const App& app) const
{
    GError* error = nullptr;
    // An App without a stored path falls back to the user's installation or the first system one.
    // If the system list is empty, the path is empty too and opening it fails below.
    const QString path = app.installationPath.isEmpty()
                             ? (app.systemInstallation ? m_locations.system.value(0) : m_locations.user)
                             : app.installationPath;
    FlatpakObject<FlatpakInstallation> installation = openFlatpakInstallation(path, !app.systemInstallation, &error);
    if (!installation) {
        const QString message = takeFlatpakError(error);
        // An empty text would mean success to the caller, so a failure without a message, such as
        // a missing repository, returns this word instead.
        return message.isEmpty() ? QStringLiteral("flatpak") : message;
    }
    FlatpakObject<FlatpakTransaction> transaction(
        flatpak_transaction_new_for_installation(installation.get(), nullptr, &error));
    if (!transaction)
        return takeFlatpakError(error);
    const QByteArray ref = app.ref.toUtf8();
    // This only queues the removal; nothing is uninstalled until the transaction runs below.
    if (!flatpak_transaction_add_uninstall(transaction.get(), ref.constData(), &error))
        return takeFlatpakError(error);
    if (!flatpak_transaction_run(transaction.get(), nullptr, &error)) {
        const QString message = takeFlatpakError(error);
        return message.isEmpty() ? QStringLiteral("flatpak") : message;
    }
    return {};
}
