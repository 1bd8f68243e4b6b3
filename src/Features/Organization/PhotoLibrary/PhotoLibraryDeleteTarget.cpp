/*
 * Builds a dialog identifier from the target's kind, title and item count.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryDeleteTarget.h"

QString PhotoLibraryDeleteTarget::id() const
{
    if (kind == Kind::all)
        return QStringLiteral("all-%1").arg(ids.size());
    return QStringLiteral("group-%1-%2").arg(title).arg(ids.size());
}
