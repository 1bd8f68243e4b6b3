#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>
#include <mutex>

// The one store of the program's preferences and counters. Reads and writes may come from
// any thread; `valueChanged` is emitted (queued to the store's thread for listeners living
// there) whenever a write changes a stored value, whoever wrote it.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    // The process-wide store over QSettings ("Tolvane", "Tolvane").
    static SettingsStore& shared();

    // A store over an explicit settings file (tests, tools).
    explicit SettingsStore(const QString& iniFilePath, QObject* parent = nullptr);

    QString string(const QString& key, const QString& defaultValue = {}) const;
    qint64 integer(const QString& key, qint64 defaultValue = 0) const;
    bool boolean(const QString& key, bool defaultValue = false) const;
    QVariant value(const QString& key, const QVariant& defaultValue = {}) const;
    bool contains(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setInteger(const QString& key, qint64 value);
    void setBoolean(const QString& key, bool value);
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes pending changes to disk.
    void sync();

Q_SIGNALS:
    void valueChanged(const QString& key);

private:
    SettingsStore();
    void write(const QString& key, const QVariant& value);

    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};
