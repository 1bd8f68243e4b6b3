#pragma once

#include <QString>
#include <QStringList>

// Opens the photo preview at one asset within an ordered list of assets to page through. The
// list need not contain `identifier` (the preview then opens at its first page). Two items
// are the same preview when their identifiers are equal.
struct PhotoLibraryPreviewItem {
    QString identifier;
    QStringList allIdentifiers;

    QString id() const { return identifier; }
    bool operator==(const PhotoLibraryPreviewItem&) const = default;
};
