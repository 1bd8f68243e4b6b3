#pragma once

#include "Platform/SystemMonitor/SystemProbe.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QString>

// The fixed description of the machine: model, processor, cores, memory, system and the file
// system that holds the home folder.
class HardwareInfo {
public:
    static SystemHardwareInfo collect(const SystemProbe& probe, const QString& homePath, quint64 physicalMemoryBytes);

    // The model's display name; the identifier is kept when there is one, so two machines of one
    // family stay apart. Apple hardware keeps its family names; other machines are named by
    // vendor and product, either alone when only one is known, and by the neutral word of
    // "hardware.unknown-model" ("Computer") when neither is.
    static QString modelName(const QString& identifier, const QString& vendor);
    // The processor's brand, trimmed, or the neutral word of "hardware.unknown-processor"
    // ("Processor") when there is none.
    static QString chipName(const QString& brand);
    // "Debian GNU/Linux 12 (bookworm)"; the kernel release when there is no os-release.
    static QString osVersion(const SystemProbe::HardwareReading& reading);
    static QString storageDescription(const QString& fileSystemType);
};
