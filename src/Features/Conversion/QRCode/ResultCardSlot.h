#pragma once

#include "Shared/Components/ProcessingResultCard.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The place under a conversion screen's main button for the card of its last file. The card is
// rebuilt only when the file changes, and it runs the work again from its own button.
class ResultCardSlot : public QWidget {
public:
    // `titleKey` heads the card, which is named `cardName`.
    ResultCardSlot(const QString& objectName, const QString& titleKey, const QString& cardName,
                   std::function<void()> runAgain, QWidget* parent);

    // The services of the card shown now and of every later one.
    void setServices(ProcessingResultCard::Services services);
    // Shows the card of `path`, or none.
    void follow(const std::optional<QString>& path);
    ProcessingResultCard* card() const { return m_card; }

private:
    QString m_titleKey;
    QString m_cardName;
    std::function<void()> m_runAgain;
    std::optional<ProcessingResultCard::Services> m_services;
    ProcessingResultCard* m_card = nullptr;
    std::optional<QString> m_shown;
};
