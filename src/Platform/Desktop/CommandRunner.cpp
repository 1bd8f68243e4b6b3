#include "Platform/Desktop/CommandRunner.h"

#include <QProcess>

CommandRunner::Result ProcessCommandRunner::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(m_timeoutMs))
        return {};
    if (!process.waitForFinished(m_timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    Result result;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.success = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}
