#pragma once

#include "Core/Models/ToolDefinition.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <span>

// The two catalogue lists: the desktop list the galleries show, and the older list, still
// used to resolve ids and to add its own tools to the window once their screens are built.
enum class ToolList { Desktop, Older };

// Which of the files another screen hands a tool it takes (ToolDestinationRouter).
enum class ToolFilesTaken : quint8 {
    None,  // none: it opens empty
    First, // the first
    All,   // all of them, in order, with what keeps them
};

// One routed screen: a tool of either list, or one of the window's own pages ("settings",
// "recent"), which are in neither list. Everything the start libraries need to list, search,
// colour and route a tool; the screen itself is built by the tools' library (ToolScreens).
struct ToolDescriptor {
    static constexpr int kUnlisted = -1;

    struct Art {
        const char* sheet = nullptr;
        int columns = 1;
        int rows = 1;
        int cell = 0;
    };
    using Gradient = std::array<double, 6>; // top-leading then bottom-trailing sRGB

    const char* id;
    int desktopPlace; // index in the desktop list, or kUnlisted
    int olderPlace;   // index in the older list, or kUnlisted
    ToolCategory category;
    const char* symbol;
    Art art;
    ToolFilesTaken takes = ToolFilesTaken::None;
    bool isNew = false;                    // badged "new" in the galleries
    std::optional<Gradient> gradient = {}; // the tile's own colours; otherwise its category's
    // Where the older list files the tool differently from the desktop list.
    std::optional<ToolCategory> olderCategory = {};
    const char* olderSymbol = nullptr;

    bool isListed() const { return desktopPlace != kUnlisted || olderPlace != kUnlisted; }
    int place(ToolList list) const { return list == ToolList::Desktop ? desktopPlace : olderPlace; }
    ToolCategory categoryIn(ToolList list) const
    {
        return list == ToolList::Older && olderCategory ? *olderCategory : category;
    }
    const char* symbolIn(ToolList list) const { return list == ToolList::Older && olderSymbol ? olderSymbol : symbol; }
};

namespace ToolDescriptors {
// Every routed screen, one row each, in the router's order.
std::span<const ToolDescriptor> all();
// The row of exactly this id; none for other ids (letter case counts).
const ToolDescriptor* find(QStringView id);
// The ids of all rows, in order.
const QStringList& ids();
// How many tools `list` holds, in all or in one category (as that list files them).
int count(ToolList list);
int count(ToolList list, ToolCategory category);
// How many tools either list holds, each once.
int listedCount();
// The tools badged "new".
QStringList newIds();
// What is wrong with a set of screen builders keyed by id against the rows: a row without a
// builder, a builder without a row, an id built twice. Empty when they match.
QStringList registrationProblems(const QStringList& builtIds);
} // namespace ToolDescriptors
