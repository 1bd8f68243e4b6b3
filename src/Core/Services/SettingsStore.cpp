/*
 * Wraps one QSettings in a mutex so that threads can share it, and announces changes. string(),
 * integer() and boolean() read through value() and turn a missing or unusable entry into the
 * caller's default; the setters go through write(), which compares old and new. Signals are sent
 * after the lock is released: the mutex is not recursive, and a directly called listener that
 * reads the store would otherwise deadlock.
 */
#include "Core/Services/SettingsStore.h"

#include <QCoreApplication>
#include <QMetaObject>

SettingsStore& SettingsStore::shared()
{
    static SettingsStore* store = [] {
        auto* s = new SettingsStore();
        // Lives as long as the process; signals are delivered on the GUI thread.
        if (QCoreApplication::instance())
            s->moveToThread(QCoreApplication::instance()->thread());
        return s;
    }();
    return *store;
}

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tolvane"),
                                             QStringLiteral("Tolvane")))
{
}

SettingsStore::SettingsStore(const QString& iniFilePath, QObject* parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
{
}

QVariant SettingsStore::value(const QString& key, const QVariant& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return m_settings->value(key, defaultValue);
}

bool SettingsStore::contains(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_settings->contains(key);
}

QString SettingsStore::string(const QString& key, const QString& defaultValue) const
{
    // value() without a default gives an invalid QVariant for a missing key, which tells it apart
    // from a stored empty text.
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : defaultValue;
}

qint64 SettingsStore::integer(const QString& key, qint64 defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    // The INI file holds text, so "12" parses to 12 and "12a" gives the default.
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : defaultValue;
}

bool SettingsStore::boolean(const QString& key, bool defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    // " TRUE " and "1" count as true; "yes" is neither and gives the default.
    const QString s = v.toString().trimmed().toLower();
    if (s == u"true" || s == u"1")
        return true;
    if (s == u"false" || s == u"0")
        return false;
    return defaultValue;
}

void SettingsStore::setString(const QString& key, const QString& value)
{
    write(key, value);
}
void SettingsStore::setInteger(const QString& key, qint64 value)
{
    write(key, value);
}
void SettingsStore::setBoolean(const QString& key, bool value)
{
    write(key, value);
}
void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    write(key, value);
}

void SettingsStore::remove(const QString& key)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        changed = m_settings->contains(key);
        m_settings->remove(key);
    }
    // Emits at once on the store's own thread, queued from another.
    if (changed)
        QMetaObject::invokeMethod(
            this, [this, key] { Q_EMIT valueChanged(key); }, Qt::AutoConnection);
}

void SettingsStore::sync()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
}

void SettingsStore::write(const QString& key, const QVariant& value)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        const QVariant old = m_settings->value(key);
        // Compared as text, since a number read back from the file is a string: a stored "5" and a
        // new 5 are no change. Reading the old value and writing share one lock, so no other write
        // comes between.
        changed = !old.isValid() || old.toString() != value.toString();
        m_settings->setValue(key, value);
    }
    if (changed)
        QMetaObject::invokeMethod(
            this, [this, key] { Q_EMIT valueChanged(key); }, Qt::AutoConnection);
}
