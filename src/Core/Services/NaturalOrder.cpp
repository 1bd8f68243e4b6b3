/*
 * Sorts paths by file name with a locale's collator that reads digit runs as numbers and ignores
 * case.
 */
#include "Core/Services/NaturalOrder.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

QCollator NaturalOrder::collator()
{
    // The C locale's collator has no numeric mode, so it stands in with English rules.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

void NaturalOrder::sortPathsByFileName(QStringList& paths, bool ascending)
{
    const QCollator collator = NaturalOrder::collator();
    std::stable_sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(QFileInfo(a).fileName(), QFileInfo(b).fileName());
        // Descending turns the comparison round instead of reversing the sorted list, so names
        // that compare equal keep their order both ways.
        return ascending ? order < 0 : order > 0;
    });
}
