#pragma once

#include <QString>

#include <optional>

// Keeps the session from going idle (and the display from blanking) while held.
class PowerInhibitor {
public:
    virtual ~PowerInhibitor() = default;
    // Takes the hold, releasing an earlier one first. False when nothing on this machine
    // granted it; the hold is then not held.
    virtual bool acquire() = 0;
    virtual void release() = 0;
    virtual bool isHeld() const = 0;
};

// logind's "idle" inhibitor (a file descriptor held open; the kernel closes it if the process
// dies) plus a screen-saver cookie where the session bus offers one. Either one counts as held.
class DBusPowerInhibitor : public PowerInhibitor {
public:
    // `reason` is what the desktop shows beside the hold.
    explicit DBusPowerInhibitor(QString reason = defaultReason()) : m_reason(std::move(reason)) {}
    ~DBusPowerInhibitor() override;
    bool acquire() override;
    void release() override;
    bool isHeld() const override { return m_loginDescriptor >= 0 || m_screenSaverCookie.has_value(); }

    // What the hold is called where the desktop lists it.
    static QString holderName() { return QStringLiteral("Tolvane"); }
    static QString defaultReason() { return QStringLiteral("Tolvane Caffeine Mode Active"); }
    const QString& holdReason() const { return m_reason; }

private:
    QString m_reason;
    int m_loginDescriptor = -1;
    std::optional<uint> m_screenSaverCookie;
};
