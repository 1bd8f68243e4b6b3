#pragma once

#include <QByteArray>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The "[Desktop Entry]" group of a freedesktop key file (autostart entries), read and
// rewritten through GLib's key-file parser so escapes, locales and comments follow the format.
class DesktopEntry {
public:
    // Entries larger than this are not startup entries; the read stops there.
    static constexpr qint64 maxBytes = 256 * 1024;

    // A regular file (a link to one is read as the file it names) of at most `maxBytes`
    // with a "[Desktop Entry]" group; nothing otherwise.
    static std::optional<DesktopEntry> read(const QString& path);
    static std::optional<DesktopEntry> parse(const QByteArray& data);

    DesktopEntry(DesktopEntry&&) noexcept;
    DesktopEntry& operator=(DesktopEntry&&) noexcept;
    ~DesktopEntry();

    bool hasKey(const QString& key) const;
    QString string(const QString& key) const;
    // The value for `locale` (for Chinese its script's regions in turn, "zh_TW" then "zh_HK"
    // for Traditional), else the plain value.
    QString localizedString(const QString& key, const QLocale& locale) const;
    // The translation for `locale` ("zh_TW", "de") by the format's fallback rules
    // (lang_COUNTRY, then lang); empty when there is none (the plain value is not taken).
    QString translatedString(const QString& key, const QString& locale) const;
    // Only the literal "true" counts; a missing or malformed value is false.
    bool isTrue(const QString& key) const;
    bool isFalse(const QString& key) const;
    // The first word of "Exec", split by the format's quoting rules (nothing is run).
    QString execProgram() const;
    // Whether OnlyShowIn and NotShowIn let the entry show on a desktop that calls itself by
    // these names ($XDG_CURRENT_DESKTOP, split at ":"); an entry limited by OnlyShowIn never
    // shows where the desktop has no name.
    bool isShownIn(const QStringList& desktops) const;
    // Every key of every group, as "group/key" → raw value: what the entry says, whatever its
    // layout (blank lines, comments, order).
    QMap<QString, QString> keyValues() const;

    // The first word of a command line, split by the key-file quoting rules (nothing is run).
    static QString firstWord(const QString& commandLine);

    void setBoolean(const QString& key, bool value);
    void removeKey(const QString& key);
    // The whole file, every group, comment and translation kept.
    QByteArray toData() const;

private:
    struct Handle;
    explicit DesktopEntry(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};
