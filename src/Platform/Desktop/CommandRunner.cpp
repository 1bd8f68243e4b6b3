/*
 * Runs a single process to its end or its deadline and packs what happened into a Result. Both
 * output streams are drained in short waits while it runs, then once more after it stops, since
 * bytes may arrive between the last read and the exit.
 */
#include "Platform/Desktop/CommandRunner.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

CommandRunner::Result ProcessCommandRunner::run(const QString& program, const QStringList& arguments,
                                                int timeoutMs) const
{
    Result result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs))
        return result;
    result.started = true;
    process.closeWriteChannel();
    QByteArray out;
    QByteArray err;
    QElapsedTimer clock;
    // The clock starts after the launch, so a call may use up to timeoutMs to start, timeoutMs to
    // run and one more second to die.
    clock.start();
    // Read while waiting, so a talkative program never blocks on a full pipe.
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            result.timedOut = true;
            process.kill();
            process.waitForFinished(1000);
            break;
        }
        process.waitForReadyRead(int(std::min<qint64>(left, 200)));
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        if (out.size() > maxOutputBytes)
            out.truncate(maxOutputBytes);
        if (err.size() > maxOutputBytes)
            err.truncate(maxOutputBytes);
    }
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();
    result.standardOutput = out.left(maxOutputBytes);
    result.standardError = err.left(maxOutputBytes);
    // A killed or crashed process has no usable exit code, so -1 is reported.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}
