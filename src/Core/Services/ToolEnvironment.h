#pragma once

#include "Core/Services/FileExportService.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

class HistoryContext;

// The history a tool records into, looked up when a run ends (so a run that outlives its
// screen still records). Set from a context, from a function that finds one, or left empty.
class HistoryLookup {
public:
    HistoryLookup() = default;
    HistoryLookup(std::nullptr_t) {}
    HistoryLookup(HistoryContext* context)
    {
        if (context)
            m_find = [context] { return context; };
    }
    template <typename Find,
              typename = std::enable_if_t<
                  std::is_invocable_r_v<HistoryContext*, Find> && !std::is_convertible_v<Find, HistoryContext*>>>
    HistoryLookup(Find find) : m_find(std::move(find))
    {
    }

    explicit operator bool() const { return bool(m_find); }
    HistoryContext* operator()() const { return m_find ? m_find() : nullptr; }

private:
    std::function<HistoryContext*()> m_find;
};

// Where a tool's runs write (the output folder), record (the history) and keep the working
// copies of what the user picked. One shape for every tool; a tool that needs more derives.
struct ToolEnvironment {
    std::function<FileExportService()> exporter = &FileExportService::live;
    HistoryLookup history;
    QString workingRoot; // empty: the private temporary root

    // The live output folder and the window's history.
    static ToolEnvironment live();
};
