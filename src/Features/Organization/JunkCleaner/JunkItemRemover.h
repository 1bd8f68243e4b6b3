#pragma once

#include "Features/Organization/JunkCleaner/JunkCleanResult.h"
#include "Features/Organization/JunkCleaner/JunkItem.h"

#include <QString>

// Removes one scanned item after checking it again: the guard allows its folder, it lies
// inside the folder it was found in, every folder on the way is a real folder (no link is
// followed), and it is still the kind of entry the scan saw. Folders are emptied depth-first
// with unlinkat, never leaving their file system; a link is removed as a link. Trash items
// take their .trashinfo along. Never runs another program.
class JunkItemRemover {
public:
    struct Result {
        JunkRemovalOutcome outcome = JunkRemovalOutcome::failed;
        QString message;
    };

    // With `trashFolder` (a freedesktop Trash such as ~/.local/share/Trash), regular files
    // are moved there by rename, with their .trashinfo, instead of being deleted; a file on
    // another file system then fails rather than being copied.
    static Result remove(const JunkItem& item, const QString& trashFolder = {});
};
