/*
 * Turns raw probe readings into the display strings and counts of a SystemHardwareInfo. collect
 * reads the probe, then hands single fields to the naming functions, which work from their
 * arguments alone and keep no state. Each naming function ends in a fallback text, so blank
 * firmware fields or a missing disk reading still give something to show.
 */
#include "Platform/SystemMonitor/HardwareInfo.h"

#include "Core/Localization/AppLocalization.h"

QString HardwareInfo::modelName(const QString& identifier, const QString& vendor)
{
    // Family words are assembled here so the identifier tests read as data.
    const QString mac = QStringLiteral("Mac");
    const QString book = QStringLiteral("Book");
    struct Rule {
        QString word;
        QString prefix;
        bool prefixTest;
    };
    // Tried from top to bottom, case-sensitively, and the first hit wins without looking at the
    // vendor. "MacBookPro18,3" becomes "MacBook Pro (MacBookPro18,3)", while "Mac14,2" falls
    // through to the last rule. That one is anchored at the start because so short a word could
    // turn up inside a longer name.
    const Rule rules[] = {
        {mac + book + QStringLiteral("Pro"), QStringLiteral("MacBook Pro ("), false},
        {mac + book + QStringLiteral("Air"), QStringLiteral("MacBook Air ("), false},
        {QStringLiteral("Macmini"), QStringLiteral("Mac mini ("), false},
        {mac + QStringLiteral("Studio"), QStringLiteral("Mac Studio ("), false},
        {QStringLiteral("MacPro"), QStringLiteral("Mac Pro ("), false},
        {QStringLiteral("iMac"), QStringLiteral("iMac ("), false},
        {QStringLiteral("Mac1"), QStringLiteral("Apple Silicon Mac ("), true},
    };
    for (const Rule& rule : rules) {
        if (rule.prefixTest ? identifier.startsWith(rule.word) : identifier.contains(rule.word))
            return rule.prefix + identifier + QLatin1Char(')');
    }
    // What the firmware says, and nothing it does not: a neutral word when it says nothing.
    const QString product = identifier.trimmed();
    const QString owner = vendor.trimmed();
    if (owner.isEmpty() && product.isEmpty())
        return AppLocalization::string(QStringLiteral("hardware.unknown-model"));
    // Exactly one of the two is empty here, since the case of both was answered above.
    if (owner.isEmpty() || product.isEmpty())
        return owner.isEmpty() ? product : owner;
    return owner + QStringLiteral(" (") + product + QLatin1Char(')');
}

QString HardwareInfo::chipName(const QString& brand)
{
    const QString trimmed = brand.trimmed();
    return trimmed.isEmpty() ? AppLocalization::string(QStringLiteral("hardware.unknown-processor")) : trimmed;
}

QString HardwareInfo::osVersion(const SystemProbe::HardwareReading& reading)
{
    // A name of blanks counts as missing and falls through to the kernel release.
    if (!reading.osPrettyName.trimmed().isEmpty())
        return reading.osPrettyName.trimmed();
    if (!reading.kernelRelease.isEmpty())
        return QStringLiteral("Linux ") + reading.kernelRelease;
    return QStringLiteral("Linux");
}

QString HardwareInfo::storageDescription(const QString& fileSystemType)
{
    if (fileSystemType.isEmpty())
        return AppLocalization::string(QStringLiteral("本地磁盘"));
    return AppLocalization::format(QStringLiteral("%@ 文件系统"), {fileSystemType});
}

SystemHardwareInfo HardwareInfo::collect(const SystemProbe& probe, const QString& homePath, quint64 physicalMemoryBytes)
{
    const SystemProbe::HardwareReading reading = probe.hardware();
    const auto disk = probe.diskSpace(homePath);
    SystemHardwareInfo info;
    info.modelName = modelName(reading.productName, reading.vendor);
    info.chipName = chipName(reading.cpuBrand);
    info.coreCount = std::max(1, reading.logicalProcessors);
    info.physicalMemoryBytes = physicalMemoryBytes;
    info.osVersion = osVersion(reading);
    // Needs coreCount set above: readings of 0 logical and 0 physical processors give 1 and 1.
    info.physicalCoreCount = reading.physicalCores > 0 ? reading.physicalCores : info.coreCount;
    info.storageDescription = storageDescription(disk ? disk->fileSystemType : QString());
    return info;
}
