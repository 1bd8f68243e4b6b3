#pragma once

#include "Core/Models/JunkCategoryType.h"

#include <QList>
#include <QString>
#include <QStringList>

// One place a home scan looks at, and how it reads it. Rows of the per-system tables.
struct JunkLocationRule {
    enum class Base { home, cacheHome, stateHome, dataHome, downloads, goBuildCache, absolute };
    enum class Scanner {
        subfolders,          // one item per direct entry, measured whole
        wholeFolder,         // the folder itself as one item
        extensionsRecursive, // regular files with the extensions, anywhere below
        extensionsTopLevel,  // regular files with the extensions, directly inside
        trash,               // direct entries of a freedesktop or macOS Trash
    };

    Base base = Base::home;
    QString relativePath; // appended to the base; the path itself for `absolute`
    Scanner scanner = Scanner::subfolders;
    QStringList extensions;
    QStringList excludedNames;
};

// One step of the home pipeline: its progress fraction, status text and places.
struct JunkScanStep {
    JunkCategoryType category = JunkCategoryType::appCaches;
    double fraction = 0;
    QString statusKey;
    QList<JunkLocationRule> rules;
};
