#pragma once

#include <QSet>
#include <QString>

// What a confirmation dialog is about to delete: the whole selection, or one named group
// (a burst, a set of near-duplicates, a month).
struct PhotoLibraryDeleteTarget {
    enum class Kind { all, group };

    Kind kind = Kind::all;
    QString title; // groups only
    QSet<QString> ids;

    static PhotoLibraryDeleteTarget all(QSet<QString> ids) { return {Kind::all, {}, std::move(ids)}; }
    static PhotoLibraryDeleteTarget group(QString title, QSet<QString> ids)
    {
        return {Kind::group, std::move(title), std::move(ids)};
    }

    // "all-3", "group-Burst-5": only tells dialogs apart, so equal sizes may share it.
    QString id() const;

    bool operator==(const PhotoLibraryDeleteTarget& other) const
    {
        return kind == other.kind && ids == other.ids && (kind == Kind::all || title == other.title);
    }
};
