#include "Platform/Modules/ToolLibrary.h"

#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcToolLibrary, "tolvane.tool-library")

struct State {
    std::mutex mutex;
    bool tried = false;
    bool loaded = false;
    QString error;
};

State& state()
{
    static State s;
    return s;
}

std::atomic<bool> g_programSetUp{false};

// The folder of the shared library that holds this function (libtolvane_base.so).
QString ownFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

QString ToolLibrary::libraryPath()
{
    return ownFolder() + QStringLiteral("/libtolvane_ui.so");
}

void ToolLibrary::setProgramSetUp(bool enabled)
{
    g_programSetUp = enabled;
}

bool ToolLibrary::programSetUp()
{
    return g_programSetUp;
}

bool ToolLibrary::ensureLoaded()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.tried)
        return s.loaded;
    s.tried = true;
    // Kept loaded for the life of the process: its screens, statics and threads stay in use.
    QLibrary library(libraryPath());
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        s.error = library.errorString();
        qCCritical(lcToolLibrary) << "cannot load the tools:" << s.error;
        return false;
    }
    auto entry = reinterpret_cast<ToolLibraryEntryPoint>(library.resolve("tolvane_tool_library_install"));
    if (!entry) {
        s.error = library.errorString();
        qCCritical(lcToolLibrary) << "the tools' library has no entry point:" << s.error;
        return false;
    }
    entry(g_programSetUp);
    s.loaded = true;
    s.error.clear();
    return true;
}

bool ToolLibrary::isLoaded()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.loaded;
}

QString ToolLibrary::errorString()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.error;
}
