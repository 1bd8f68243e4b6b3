#pragma once

#include <QString>

#include <optional>

// What the process list shows for one row: a friendly name, a symbol, a short category
// label, the application's cache folder where one is known and one describing sentence. The
// name and the sentence are in the chosen language when described; the category stays its
// Chinese source text, the vocabulary of the list's colour rule, and is looked up when shown.
struct ProcessDescription {
    QString displayName;
    QString iconSystemImage;
    QString category;
    std::optional<QString> associatedCachePath;
    QString insight;

    friend bool operator==(const ProcessDescription&, const ProcessDescription&) = default;
};

// The fixed, ordered table of known applications and system processes. A row is chosen by
// search words found in "<name> <bundle id>" (lower-cased); the first matching row wins.
class KnownProcessTable {
public:
    // The description of one ranked row; cache folders lie under the user's home folder.
    static ProcessDescription describe(const QString& rawName, const QString& bundleId, qint64 memory, bool isRegular,
                                       int processCount);
    // The same with an explicit home folder.
    static ProcessDescription describe(const QString& rawName, const QString& bundleId, qint64 memory, bool isRegular,
                                       int processCount, const QString& home);

    // "2.0 GB" from 1024 MiB on, else "500 MB".
    static QString memoryText(qint64 memory);
    // " (共 3 个进程)" (" (3 processes)" in English) for two or more processes, else empty.
    static QString processCountSuffix(int processCount);

    // Category labels the process list colours by.
    static QString messagingCategory();
    static QString officeCategory();
};
