#pragma once

#include "Core/Models/ProcessedItem.h"

#include <QColor>
#include <QDateTime>
#include <QString>

// What a history row says about its record: the producing tool's title, symbol and tint
// (by catalogue lookup, else by file extension), and the size and date line. Sizes and
// dates follow the system locale; only the surrounding words follow the chosen language.
namespace RecentFileDescription {
QString operationTitle(const ProcessedItem& item);
QString iconSystemName(const ProcessedItem& item);
// A symbol by the lower-cased extension of the path.
QString fileIcon(const QString& path);
QColor iconTint(const ProcessedItem& item);
// The symbol of a filter chip and of the empty-filter view.
QString categorySymbol(ProcessedFileCategory category);

QString sizeText(qint64 bytes);
// Abbreviated date and short time ("Mar 5, 2024 3:04 PM" in an English locale).
QString dateText(const QDateTime& dateTime);
QString metadataLine(qint64 bytes, const QDateTime& createdAt);
} // namespace RecentFileDescription
