#include "Core/Services/AppInformation.h"

#include <QLocale>
#include <QSysInfo>

#include <mutex>

namespace {
std::mutex& infoMutex()
{
    // Never destroyed: worker threads may still ask while the process exits.
    static auto* m = new std::mutex;
    return *m;
}
std::unique_ptr<AppInformation>& replacementSlot()
{
    static auto* slot = new std::unique_ptr<AppInformation>;
    return *slot;
}
} // namespace

const AppInformation& AppInformation::current()
{
    static const AppInformation real;
    std::lock_guard lock(infoMutex());
    if (replacementSlot())
        return *replacementSlot();
    return real;
}

void AppInformation::setCurrent(std::unique_ptr<AppInformation> replacement)
{
    std::lock_guard lock(infoMutex());
    replacementSlot() = std::move(replacement);
}

QString AppInformation::version() const
{
    return QStringLiteral(TOLVANE_VERSION);
}

QString AppInformation::buildNumber() const
{
    return QStringLiteral(TOLVANE_VERSION);
}

QString AppInformation::osDescription() const
{
    return QSysInfo::prettyProductName();
}

QStringList AppInformation::preferredLanguages() const
{
    // LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in the order the C library honours them.
    return QLocale::system().uiLanguages();
}
