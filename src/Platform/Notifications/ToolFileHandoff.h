#pragma once

#include <QString>

#include <optional>

// A file one tool hands to another: the sending screen leaves it here and asks for the other
// tool, whose screen takes it when it opens. One file waits per tool; GUI thread.
namespace ToolFileHandoff {
// Leaves `path` for `toolID` and posts the notification that opens that tool.
void offer(const QString& toolID, const QString& path);
// The file waiting for `toolID`, if any; it waits no longer.
std::optional<QString> take(const QString& toolID);
} // namespace ToolFileHandoff
