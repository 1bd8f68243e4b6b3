#pragma once

#include "Core/Services/FileDescriptor.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <sys/stat.h>

// A run's note of the outputs it has written whole, kept beside the history it records into
// until the run has recorded them (or taken them back). A run that never ended (the program
// killed, the machine off) leaves its note behind: the next start records the outputs that
// are still the very files the run wrote, so they appear in the history as if the run had
// ended, and leaves every other file alone.
class RunJournal {
public:
    // Nothing is written until the first output is noted.
    RunJournal(QString folder, QString toolID);
    // The note goes: a run that ends either records its outputs or removes them itself.
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Where the runs recording into the history at `databasePath` keep their notes.
    static QString folderFor(const QString& databasePath);

    // Notes an output, whole, as `identity` (its lstat) shows it. A note that cannot be written
    // costs the run nothing but this safety net.
    void note(const QString& path, const struct stat& identity);
    // Removes the note: the run has dealt with its outputs.
    void finish();

    // Records into the history at `databasePath` the outputs noted by runs whose program is no
    // longer running and that are still the files noted (same device, inode, size and time;
    // anything else is left alone, unrecorded), removes the hidden, unfinished outputs such runs
    // left beside them, and removes each note once its outputs are recorded. Returns how many
    // outputs were recorded.
    static int settleAbandoned(const QString& databasePath);

private:
    QString m_folder;
    QString m_toolID;
    QString m_path;
    std::mutex m_mutex;
    FileDescriptor m_file;
    bool m_failed = false;
};
