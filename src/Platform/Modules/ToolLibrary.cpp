/*
 * Loads the tools' libraries on demand from the folder of the library holding this code, and runs
 * each one's entry point at most once. A table maps each family to its files, its entry symbol and
 * the families loaded before it. One mutex guards the per-family records and the last error, while
 * the program set-up flag is atomic and read when an entry point runs.
 */
#include "Platform/Modules/ToolLibrary.h"

#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

#include <array>
#include <atomic>
#include <dlfcn.h>
#include <initializer_list>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcToolLibrary, "tolvane.tool-library")

using Family = ToolLibrary::Family;

struct Library {
    const char* file;
    const char* logicFile;
    const char* entry;
    std::initializer_list<Family> below; // loaded (and set up) first
};

const Library& library(Family family)
{
    // Rows are indexed by the enum's value, so they must stay in the order of Family, and `loads`
    // in State needs the same length.
    static const std::array<Library, 5> libraries{{
        {"libtolvane_ui.so", "libtolvane_core.so", "tolvane_tool_library_install", {}},
        {"libtolvane_media_ui.so", "libtolvane_media.so", "tolvane_media_screens_install", {Family::Common}},
        {"libtolvane_vision_ui.so", "libtolvane_vision.so", "tolvane_vision_screens_install", {Family::Common}},
        {"libtolvane_photos_ui.so",
         "libtolvane_photos.so",
         "tolvane_photos_screens_install",
         {Family::Media, Family::Vision}},
        {"libtolvane_system_ui.so", "libtolvane_system.so", "tolvane_system_screens_install", {Family::Common}},
    }};
    return libraries[static_cast<std::size_t>(family)];
}

struct Load {
    // Set at the first attempt, whether or not it succeeds, so a failed full load is final for the
    // process.
    bool tried = false;
    bool loaded = false;
    bool logicLoaded = false;
};

struct State {
    // Recursive: a family loads those below it under the same lock.
    std::recursive_mutex mutex;
    std::array<Load, 5> loads;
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
    // Looking up this function's own address yields the path of the library it was loaded from,
    // whatever the working directory or the program's location.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

QString ToolLibrary::libraryPath(Family family)
{
    return ownFolder() + u'/' + QLatin1StringView(library(family).file);
}

QString ToolLibrary::libraryPath()
{
    return libraryPath(Family::Common);
}

void ToolLibrary::setProgramSetUp(bool enabled)
{
    // Reaches only entry points that run afterwards; families already loaded are not told.
    g_programSetUp = enabled;
}

bool ToolLibrary::programSetUp()
{
    return g_programSetUp;
}

bool ToolLibrary::ensureLoaded(Family family)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    Load& load = s.loads[static_cast<std::size_t>(family)];
    if (load.tried)
        return load.loaded;
    load.tried = true;
    const Library& wanted = library(family);
    // Photos, for example, loads Media first, which loads Common; Vision then finds Common already
    // done. The first failure stops the chain before this family's own file is touched.
    for (Family below : wanted.below)
        if (!ensureLoaded(below))
            return false;
    // Kept loaded for the life of the process: its screens, statics and threads stay in use.
    QLibrary file(libraryPath(family));
    file.setLoadHints(QLibrary::PreventUnloadHint);
    if (!file.load()) {
        s.error = file.errorString();
        qCCritical(lcToolLibrary) << "cannot load the tools:" << s.error;
        return false;
    }
    auto entry = reinterpret_cast<ToolLibraryEntryPoint>(file.resolve(wanted.entry));
    if (!entry) {
        s.error = file.errorString();
        qCCritical(lcToolLibrary) << "the tools' library has no entry point:" << s.error;
        return false;
    }
    // Runs under the lock and before `loaded` is set, so other threads wait and cannot see the
    // family as loaded until its entry point has returned.
    entry(g_programSetUp);
    load.loaded = true;
    s.error.clear();
    return true;
}

bool ToolLibrary::ensureLoaded()
{
    bool all = true;
    // The call stands before `&& all` so that one family's failure does not skip the rest.
    for (Family family : kFamilies)
        all = ensureLoaded(family) && all;
    return all;
}

bool ToolLibrary::ensureLogicLoaded(Family family)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    Load& load = s.loads[static_cast<std::size_t>(family)];
    // A full load counts as well. Only success is remembered here, so a failed logic load is tried
    // again at the next call.
    if (load.logicLoaded || load.loaded)
        return true;
    QLibrary file(ownFolder() + u'/' + QLatin1StringView(library(family).logicFile));
    file.setLoadHints(QLibrary::PreventUnloadHint);
    if (!file.load()) {
        s.error = file.errorString();
        qCCritical(lcToolLibrary) << "cannot load the tools:" << s.error;
        return false;
    }
    load.logicLoaded = true;
    return true;
}

bool ToolLibrary::isLoaded(Family family)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.loads[static_cast<std::size_t>(family)].loaded;
}

bool ToolLibrary::isLoaded()
{
    return isLoaded(Family::Common);
}

QString ToolLibrary::errorString()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.error;
}
