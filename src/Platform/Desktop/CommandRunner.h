#pragma once

#include <QString>
#include <QStringList>

// Runs one program with an argument list and waits for it. Nothing passes through a shell, so
// a value with spaces, quotes, "$" or newlines stays one argument. Blocks: call it off the GUI
// thread.
class CommandRunner {
public:
    struct Result {
        QString output;       // standard output, untrimmed
        bool success = false; // the program started and exited with status 0
    };

    virtual ~CommandRunner() = default;
    virtual Result run(const QString& program, const QStringList& arguments) = 0;
};

// The real runner: QProcess, standard error discarded, a program that hangs is killed after
// `timeoutMs` and counts as failed.
class ProcessCommandRunner : public CommandRunner {
public:
    explicit ProcessCommandRunner(int timeoutMs = 30000) : m_timeoutMs(timeoutMs) {}
    Result run(const QString& program, const QStringList& arguments) override;

private:
    int m_timeoutMs;
};
