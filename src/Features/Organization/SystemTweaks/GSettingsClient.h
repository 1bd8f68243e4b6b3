#pragma once

#include "Platform/Desktop/CommandRunner.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The desktop's settings store through the `gsettings` program. A write counts only when a
// read-back shows it: `gsettings set` exits 0 even when the store could not save (no session
// bus). Every call blocks; run them off the GUI thread.
class GSettingsClient {
public:
    explicit GSettingsClient(std::shared_ptr<CommandRunner> runner);

    bool hasSchema(const QString& schema) const;
    // The value in GVariant text form ("true", "'png'"), trimmed; none when it cannot be read.
    std::optional<QString> get(const QString& schema, const QString& key) const;
    std::optional<bool> getBool(const QString& schema, const QString& key) const;
    std::optional<QString> getString(const QString& schema, const QString& key) const;
    std::optional<QStringList> getStringList(const QString& schema, const QString& key) const;

    // True when the value read back afterwards is the one written.
    bool setBool(const QString& schema, const QString& key, bool value) const;
    bool setString(const QString& schema, const QString& key, const QString& value) const;
    bool reset(const QString& schema, const QString& key) const;

    // GVariant text helpers, public for their tests.
    static QString stringLiteral(const QString& value);
    // Reads one quoted string ('…' or "…", with escapes); none for anything else.
    static std::optional<QString> parseString(const QString& text);
    // Reads "['a', 'b']" and "@as []"; none for anything else.
    static std::optional<QStringList> parseStringList(const QString& text);
    // "1", "true" or "yes" in any case, after trimming; everything else is false.
    static bool isTruthy(const QString& text);

private:
    std::shared_ptr<CommandRunner> m_runner;
};
