#pragma once

#include <QString>

#include <stdexcept>

// A failure of the file system, passed to callers with the system's own message.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(const QString& message, const QString& path, int errorNumber = 0)
        : std::runtime_error((message + QStringLiteral(": ") + path).toStdString()), m_message(message), m_path(path),
          m_errorNumber(errorNumber)
    {
    }
    // From errno: the C library's description of the error.
    static FileSystemError fromErrno(int errorNumber, const QString& path);
    // The C library's description of an errno value.
    static QString describe(int errorNumber);

    const QString& message() const { return m_message; }
    const QString& path() const { return m_path; }
    int errorNumber() const { return m_errorNumber; }

private:
    QString m_message;
    QString m_path;
    int m_errorNumber;
};
