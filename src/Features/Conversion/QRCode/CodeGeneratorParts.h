#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

// What the QR and barcode generators build the same way.
namespace CodeGeneratorParts {
// The column of a generator screen: on a canvas page of `view` that scrolls (the scroll area
// named `scrollName`), its sections 20 apart, with room under the last one. It starts with the
// screen's hero, named after `toolId`: `titleKey`, `subtitleKey` and the conversion symbol `symbol`.
QVBoxLayout* pageColumn(QWidget* view, const QString& scrollName, const QString& titleKey, const QString& subtitleKey,
                        const QString& symbol, const QString& toolId);

// The colour picker: pill segments on a muted track named `objectName`, spoken as one group
// named `caption`. The segment titled `titles[i]` is named `names[i]` and calls `choose(i)`;
// the segments are appended to `buttons` in that order.
QWidget* paletteSegments(const QString& objectName, const QString& caption, const QStringList& titles,
                         const QStringList& names, const std::function<void(int)>& choose, QList<QPushButton*>& buttons,
                         QWidget* parent);
} // namespace CodeGeneratorParts
