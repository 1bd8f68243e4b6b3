/*
 * Wraps a GLib key file so that the rest of the program can query and edit a desktop entry with Qt
 * types. Data enters through parse(), directly or by way of read(), and an object is made only
 * when the text loads and has the main group. The getters and setters then work on that one
 * in-memory key file, and toData() turns its present state back into text. Nothing here writes to
 * disk; a caller that changes an entry has to store the bytes itself.
 */
#include "Platform/Desktop/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>

#include <glib.h>

namespace {
constexpr const char* desktopEntryGroup = "Desktop Entry";

// Takes ownership of a string allocated by GLib and frees it after copying. Null, which GLib
// returns for a missing key or a bad value, becomes an empty string, so callers can't tell those
// from an empty value; hasKey() can.
QString takeGString(gchar* value)
{
    if (!value)
        return {};
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}
} // namespace

struct DesktopEntry::Handle {
    GKeyFile* file = g_key_file_new();
    ~Handle() { g_key_file_free(file); }
};

DesktopEntry::DesktopEntry(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
// The move members and the destructor are defined here because Handle is complete only in this
// file. A moved-from entry has a null m_handle, and calling its other methods would dereference
// it.
DesktopEntry::DesktopEntry(DesktopEntry&&) noexcept = default;
DesktopEntry& DesktopEntry::operator=(DesktopEntry&&) noexcept = default;
DesktopEntry::~DesktopEntry() = default;

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    // Checked before opening, because opening a FIFO for reading could block until a writer
    // appears.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The extra byte tells a file at the limit from one above it: 262144 bytes pass, while a
    // larger file yields 262145 and is refused rather than parsed half read.
    const QByteArray data = file.read(maxBytes + 1);
    if (data.size() > maxBytes)
        return std::nullopt;
    return parse(data);
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& data)
{
    auto handle = std::make_unique<Handle>();
    // Without these flags GLib drops comments and the translations outside the current locale, and
    // toData() would then lose them.
    const auto flags = GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);
    if (!g_key_file_load_from_data(handle->file, data.constData(), gsize(data.size()), flags, nullptr))
        return std::nullopt;
    if (!g_key_file_has_group(handle->file, desktopEntryGroup))
        return std::nullopt;
    return DesktopEntry(std::move(handle));
}

bool DesktopEntry::hasKey(const QString& key) const
{
    return g_key_file_has_key(m_handle->file, desktopEntryGroup, key.toUtf8().constData(), nullptr);
}

QString DesktopEntry::string(const QString& key) const
{
    return takeGString(g_key_file_get_string(m_handle->file, desktopEntryGroup, key.toUtf8().constData(), nullptr));
}

QString DesktopEntry::localizedString(const QString& key, const QLocale& locale) const
{
    QStringList names;
    if (locale.language() == QLocale::Chinese) {
        const bool traditional = locale.script() == QLocale::TraditionalHanScript
                                 || locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong
                                 || locale.territory() == QLocale::Macao;
        names = traditional ? QStringList{QStringLiteral("zh_TW"), QStringLiteral("zh_HK")}
                            : QStringList{QStringLiteral("zh_CN"), QStringLiteral("zh_SG")};
    } else if (locale.language() != QLocale::C) {
        names = {locale.name()};
    }
    for (const QString& name : names) {
        const QString translated = translatedString(key, name);
        if (!translated.isEmpty())
            return translated;
    }
    return string(key);
}

QString DesktopEntry::translatedString(const QString& key, const QString& locale) const
{
    const QByteArray rawKey = key.toUtf8();
    const QByteArray rawLocale = locale.toUtf8();
    // g_key_file_get_locale_string falls back to the untranslated value, so this asks first
    // whether a translation matched. With only "Name=Files" present, asking for "de" gives an
    // empty string, not "Files".
    gchar* found =
        g_key_file_get_locale_for_key(m_handle->file, desktopEntryGroup, rawKey.constData(), rawLocale.constData());
    if (!found)
        return {};
    g_free(found);
    return takeGString(g_key_file_get_locale_string(m_handle->file, desktopEntryGroup, rawKey.constData(),
                                                    rawLocale.constData(), nullptr));
}

bool DesktopEntry::isTrue(const QString& key) const
{
    return string(key).trimmed() == QLatin1String("true");
}

bool DesktopEntry::isFalse(const QString& key) const
{
    return string(key).trimmed() == QLatin1String("false");
}

QString DesktopEntry::execProgram() const
{
    return firstWord(string(QStringLiteral("Exec")));
}

bool DesktopEntry::isShownIn(const QStringList& desktops) const
{
    auto listed = [this, &desktops](const char* key) {
        gsize count = 0;
        gchar** names = g_key_file_get_string_list(m_handle->file, desktopEntryGroup, key, &count, nullptr);
        bool found = false;
        // A missing key gives a null list, which skips the loop; g_strfreev accepts null too.
        for (gsize i = 0; names && i < count && !found; ++i)
            found = desktops.contains(QString::fromUtf8(names[i]).trimmed(), Qt::CaseInsensitive);
        g_strfreev(names);
        return found;
    };
    // A missing OnlyShowIn sets no limit, but one that is present without a match hides the entry,
    // even when its list is empty. For the desktops "ubuntu" and "GNOME", "OnlyShowIn=GNOME;"
    // passes, and NotShowIn can still hide the entry.
    if (hasKey(QStringLiteral("OnlyShowIn")) && !listed("OnlyShowIn"))
        return false;
    return !listed("NotShowIn");
}

QMap<QString, QString> DesktopEntry::keyValues() const
{
    QMap<QString, QString> values;
    gchar** groups = g_key_file_get_groups(m_handle->file, nullptr);
    for (gchar** group = groups; group && *group; ++group) {
        gchar** keys = g_key_file_get_keys(m_handle->file, *group, nullptr, nullptr);
        for (gchar** key = keys; key && *key; ++key)
            values.insert(QString::fromUtf8(*group) + QLatin1Char('/') + QString::fromUtf8(*key),
                          takeGString(g_key_file_get_value(m_handle->file, *group, *key, nullptr)));
        g_strfreev(keys);
    }
    g_strfreev(groups);
    return values;
}

QString DesktopEntry::firstWord(const QString& commandLine)
{
    const QByteArray exec = commandLine.toUtf8();
    gchar** argv = nullptr;
    gint argc = 0;
    // GLib's parser reports an error for an unclosed quote, which ends up as an empty result here.
    // A line such as "/opt/My App/run" %U, with its quotes, gives /opt/My App/run.
    if (exec.isEmpty() || !g_shell_parse_argv(exec.constData(), &argc, &argv, nullptr))
        return {};
    const QString program = argc > 0 ? QString::fromUtf8(argv[0]) : QString();
    g_strfreev(argv);
    return program;
}

void DesktopEntry::setBoolean(const QString& key, bool value)
{
    g_key_file_set_boolean(m_handle->file, desktopEntryGroup, key.toUtf8().constData(), value);
}

void DesktopEntry::removeKey(const QString& key)
{
    g_key_file_remove_key(m_handle->file, desktopEntryGroup, key.toUtf8().constData(), nullptr);
}

QByteArray DesktopEntry::toData() const
{
    gsize length = 0;
    gchar* data = g_key_file_to_data(m_handle->file, &length, nullptr);
    const QByteArray bytes(data, qsizetype(length));
    g_free(data);
    return bytes;
}
