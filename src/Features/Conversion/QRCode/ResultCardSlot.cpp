/*
 * Holds at most one result card and swaps it when the path given to follow() changes. The services
 * and the run-again callback are kept here, so each new card gets them as well.
 */
#include "Features/Conversion/QRCode/ResultCardSlot.h"

#include "Shared/Components/WidgetStyle.h"

#include <QVBoxLayout>

ResultCardSlot::ResultCardSlot(const QString& objectName, const QString& titleKey, const QString& cardName,
                               std::function<void()> runAgain, QWidget* parent)
    : QWidget(parent), m_titleKey(titleKey), m_cardName(cardName), m_runAgain(std::move(runAgain))
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ResultCardSlot::setServices(ProcessingResultCard::Services services)
{
    m_services = std::move(services);
    if (m_card)
        m_card->setServices(*m_services);
}

void ResultCardSlot::follow(const std::optional<QString>& path)
{
    // The same path again, or none after none, leaves the present card in place.
    if (path == m_shown)
        return;
    WidgetStyle::discard(m_card);
    m_card = nullptr;
    if (path) {
        m_card = new ProcessingResultCard({*path}, m_titleKey, std::nullopt, m_runAgain, this);
        m_card->setObjectName(m_cardName);
        // Services may be set before there is a card; they reach it here.
        if (m_services)
            m_card->setServices(*m_services);
        layout()->addWidget(m_card);
    }
    m_shown = path;
}
