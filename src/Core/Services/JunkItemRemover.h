#pragma once

#include "Core/Models/JunkCleanResult.h"
#include "Core/Models/JunkItem.h"
#include "Core/Services/TrashMover.h"

#include <QString>

// Removes one scanned item after checking it again: the guard allows its folder, it lies
// inside the folder it was found in, that folder still opens as the one the scan listed, every
// folder below it is a real folder (no link is followed), and the entry is still the one the
// scan saw (its recorded identity). An item without a recorded identity is refused. Folders are emptied depth-first
// with unlinkat, never leaving their file system; a link is removed as a link. Trash items
// take their .trashinfo along. Never runs another program.
class JunkItemRemover {
public:
    struct Result {
        JunkRemovalOutcome outcome = JunkRemovalOutcome::failed;
        QString message;
        // What really left its place, measured while removing (allocated bytes of the
        // files whose last link went, or of a file moved to the Trash); a folder that could
        // only be emptied in part counts the part that went.
        qint64 removedBytes = 0;
        // Whether the entry went into the Trash rather than being deleted: its bytes are
        // still on the disk until the Trash is emptied.
        bool movedToTrash = false;
    };

    // What goes to the Trash when one is given: regular files only (the rest is deleted), or
    // every entry (a folder whole, a link as the link).
    enum class TrashScope { regularFiles, everything };

    // With `trash`, entries are moved into the Trash of their volume (with their info file)
    // instead of being deleted; nothing is ever copied.
    static Result remove(const JunkItem& item, const TrashMover* trash = nullptr,
                         TrashScope scope = TrashScope::regularFiles);
};
