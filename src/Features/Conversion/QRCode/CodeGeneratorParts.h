#pragma once

#include "Shared/Components/ProcessingResultCard.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

// What the QR and barcode generators build the same way.
class QVBoxLayout;

namespace CodeGeneratorParts {
// The column of a generator screen: on a canvas page of `view` that scrolls (the scroll area
// named `scrollName`), its sections 20 apart, with room under the last one.
QVBoxLayout* pageColumn(QWidget* view, const QString& scrollName);

// The colour picker: pill segments on a muted track named `objectName`, spoken as one group
// named `caption`. The segment titled `titles[i]` is named `names[i]` and calls `choose(i)`;
// the segments are appended to `buttons` in that order.
QWidget* paletteSegments(const QString& objectName, const QString& caption, const QStringList& titles,
                         const QStringList& names, const std::function<void(int)>& choose, QList<QPushButton*>& buttons,
                         QWidget* parent);
} // namespace CodeGeneratorParts

// The place under a generator's button for the card of its last file. The card is rebuilt only
// when the file changes, and it runs the generation again from its own button.
class CodeResultSlot : public QWidget {
public:
    // `titleKey` heads the card, which is named `cardName`.
    CodeResultSlot(const QString& objectName, const QString& titleKey, const QString& cardName,
                   std::function<void()> generateAgain, QWidget* parent);

    // The services of the card shown now and of every later one.
    void setServices(ProcessingResultCard::Services services);
    // Shows the card of `path`, or none.
    void follow(const std::optional<QString>& path);
    ProcessingResultCard* card() const { return m_card; }

private:
    QString m_titleKey;
    QString m_cardName;
    std::function<void()> m_generateAgain;
    std::optional<ProcessingResultCard::Services> m_services;
    ProcessingResultCard* m_card = nullptr;
    std::optional<QString> m_shown;
};
