#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A file the user picked, as a screen holds it: the private working copy the tool reads, and
// the name the user knows it by, which the screen shows, sorts by and speaks.
struct PickedFile {
    QString path; // the working copy (or a file handed over by another screen)
    QString name; // the picked file's own name, unique within the screen's list
    friend bool operator==(const PickedFile&, const PickedFile&) = default;
};

namespace PickedFiles {
// `name` as it is when no entry of `taken` has it; otherwise "stem (n).extension" with the
// smallest n from 2 on that is free ("photo.jpg" → "photo (2).jpg", "notes" → "notes (2)").
QString uniqueName(const QString& name, const QStringList& taken);
// Adds `files` to `list`, each name made unique against the list as it grows.
void append(QList<PickedFile>& list, const QList<PickedFile>& files);
// The working copies, in list order.
QStringList paths(const QList<PickedFile>& list);
// The names, in list order.
QStringList names(const QList<PickedFile>& list);
// Sorts by name in natural order (NaturalOrder); stable.
void sortByName(QList<PickedFile>& list, bool ascending = true);
} // namespace PickedFiles
