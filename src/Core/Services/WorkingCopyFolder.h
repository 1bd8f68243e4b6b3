#pragma once

#include "Core/Services/ProcessingError.h"

#include <QString>

#include <optional>

// A private folder (mode 0700) in the user's temporary root for the copies a screen works on:
// "working-<process id>-<UUID>". It is removed with everything in it when the value goes, and
// folders left by a program that ended without removing its own are removed at start-up.
// Removal never follows a link.
class WorkingCopyFolder {
public:
    // Throws FileSystemError when the folder cannot be made.
    explicit WorkingCopyFolder(const QString& root = {});
    ~WorkingCopyFolder();
    WorkingCopyFolder(const WorkingCopyFolder&) = delete;
    WorkingCopyFolder& operator=(const WorkingCopyFolder&) = delete;

    const QString& path() const { return m_path; }
    // A new name inside: "<word>-<UUID>.<extension>" (nothing is created).
    QString newFilePath(const QString& word, const QString& extension) const;
    // Copies the regular file `source` to a new name inside (as newFilePath names it), read in
    // bounded steps and held to the size and time it had when the copy began, and returns that
    // path; empty, with nothing left inside, when `source` is no regular file, changes while it
    // is copied or the copy fails (`error`, when given, then says why, naming `source`).
    QString copyIn(const QString& source, const QString& word, const QString& extension,
                   std::optional<ProcessingError>* error = nullptr) const;

    // Removes the working folders in `root` (the temporary root when empty) whose program is
    // no longer running; returns how many went.
    static int removeLeftovers(const QString& root = {});

private:
    QString m_root;
    QString m_name;
    QString m_path;
};
