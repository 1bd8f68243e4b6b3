#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a program with an argument list, never through a shell, and waits for it. The real
// one starts a process; tests hand in fakes that record what would have run.
class CommandRunner {
public:
    struct Result {
        bool started = false;
        bool timedOut = false;
        int exitCode = -1;
        QByteArray standardOutput;
        QByteArray standardError;
        bool succeeded() const { return started && !timedOut && exitCode == 0; }
    };

    virtual ~CommandRunner() = default;
    virtual Result run(const QString& program, const QStringList& arguments, int timeoutMs = 30000) const = 0;
};

// Starts the program (looked up on PATH when the name has no "/"), with the process's own
// environment; output is kept up to `maxOutputBytes` per stream. Any thread.
class ProcessCommandRunner : public CommandRunner {
public:
    static constexpr qint64 maxOutputBytes = 16 * 1024 * 1024;
    Result run(const QString& program, const QStringList& arguments, int timeoutMs = 30000) const override;
};
