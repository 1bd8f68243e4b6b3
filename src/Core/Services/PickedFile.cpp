/*
 * Gives files joining a list names that are not yet in it, and sorts the list by those names.
 * Duplicates are matched exactly, so "a.jpg" and "A.jpg" can stand side by side.
 */
#include "Core/Services/PickedFile.h"

#include "Core/Services/NaturalOrder.h"

#include <algorithm>

QString PickedFiles::uniqueName(const QString& name, const QStringList& taken)
{
    if (!taken.contains(name))
        return name;
    // The extension is what follows the last dot, unless that dot starts the name (".profile").
    const qsizetype dot = name.lastIndexOf(u'.');
    // Without a dot the index is -1 and the whole name is the stem; "a.tar.gz" becomes "a.tar
    // (2).gz".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (qsizetype n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        if (!taken.contains(candidate))
            return candidate;
    }
}

void PickedFiles::append(QList<PickedFile>& list, const QList<PickedFile>& files)
{
    QStringList taken = names(list);
    for (PickedFile file : files) {
        file.name = uniqueName(file.name, taken);
        // Recorded at once, so two files "a.jpg" added to an empty list become "a.jpg" and "a
        // (2).jpg".
        taken << file.name;
        list << file;
    }
}

QStringList PickedFiles::paths(const QList<PickedFile>& list)
{
    QStringList result;
    for (const PickedFile& file : list)
        result << file.path;
    return result;
}

QStringList PickedFiles::names(const QList<PickedFile>& list)
{
    QStringList result;
    for (const PickedFile& file : list)
        result << file.name;
    return result;
}

void PickedFiles::sortByName(QList<PickedFile>& list, bool ascending)
{
    const QCollator collator = NaturalOrder::collator();
    // Descending order flips the comparison instead of reversing the list, so equal names keep
    // their order either way.
    std::stable_sort(list.begin(), list.end(), [&](const PickedFile& a, const PickedFile& b) {
        const int order = collator.compare(a.name, b.name);
        return ascending ? order < 0 : order > 0;
    });
}
