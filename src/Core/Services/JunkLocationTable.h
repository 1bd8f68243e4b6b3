#pragma once

#include "Core/Models/JunkLocationRule.h"
#include "Core/Services/JunkEnvironment.h"

#include <QList>
#include <QString>

// Where each kind of junk lives, per system. The pipeline is the same; only these rows differ.
class JunkLocationTable {
public:
    // freedesktop / XDG locations.
    static QList<JunkScanStep> linuxSteps();
    // The macOS home layout (Library/Caches, .Trash…), kept so both layouts run the same code.
    static QList<JunkScanStep> macSteps();
    // The folder a rule names in `env`; empty when the base is unset.
    static QString resolve(const JunkLocationRule& rule, const JunkEnvironment& env);
};
