#include "Platform/Desktop/FlatpakInstallations.h"

#include <QByteArray>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <flatpak.h>
#pragma pop_macro("signals")

#include <limits>
#include <memory>

namespace {
struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using FlatpakObject = std::unique_ptr<T, GObjectUnref>;

QString takeFlatpakError(GError* error)
{
    if (!error)
        return {};
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message;
}

void appendInstalled(FlatpakInstallation* installation, bool system, QList<FlatpakInstallations::App>& apps)
{
    GError* error = nullptr;
    GPtrArray* refs = flatpak_installation_list_installed_refs_by_kind(installation, FLATPAK_REF_KIND_APP, nullptr, &error);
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
        app.installedBytes = size > guint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(size);
        app.systemInstallation = system;
        apps.append(app);
    }
    g_ptr_array_unref(refs);
}
} // namespace

QList<FlatpakInstallations::App> LibflatpakInstallations::installedApps() const
{
    QList<App> apps;
    GError* error = nullptr;
    FlatpakObject<FlatpakInstallation> user(flatpak_installation_new_user(nullptr, &error));
    takeFlatpakError(error);
    if (user)
        appendInstalled(user.get(), false, apps);
    error = nullptr;
    GPtrArray* systems = flatpak_get_system_installations(nullptr, &error);
    takeFlatpakError(error);
    if (systems) {
        for (guint i = 0; i < systems->len; ++i)
            appendInstalled(FLATPAK_INSTALLATION(g_ptr_array_index(systems, i)), true, apps);
        g_ptr_array_unref(systems);
    }
    return apps;
}

QString LibflatpakInstallations::uninstall(const App& app) const
{
    GError* error = nullptr;
    FlatpakObject<FlatpakInstallation> installation;
    if (app.systemInstallation) {
        installation.reset(flatpak_installation_new_system(nullptr, &error));
    } else {
        installation.reset(flatpak_installation_new_user(nullptr, &error));
    }
    if (!installation)
        return takeFlatpakError(error);
    FlatpakObject<FlatpakTransaction> transaction(
        flatpak_transaction_new_for_installation(installation.get(), nullptr, &error));
    if (!transaction)
        return takeFlatpakError(error);
    const QByteArray ref = app.ref.toUtf8();
    if (!flatpak_transaction_add_uninstall(transaction.get(), ref.constData(), &error))
        return takeFlatpakError(error);
    if (!flatpak_transaction_run(transaction.get(), nullptr, &error)) {
        const QString message = takeFlatpakError(error);
        return message.isEmpty() ? QStringLiteral("flatpak") : message;
    }
    return {};
}
