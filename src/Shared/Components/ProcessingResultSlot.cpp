/*
 * Holds at most one result card in a margin-free column. Each call of present() first settles the
 * slot's visibility, then compares the request with the remembered paths and title, and on a
 * difference discards the old card before building the next one as a child of the slot.
 */
#include "Shared/Components/ProcessingResultSlot.h"

#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>

ProcessingResultSlot::ProcessingResultSlot(const QString& objectName, WhenEmpty whenEmpty, QWidget* parent)
    : QWidget(parent), m_whenEmpty(whenEmpty), m_layout(new QVBoxLayout(this))
{
    setObjectName(objectName);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (m_whenEmpty == WhenEmpty::Hides)
        setVisible(false);
}

void ProcessingResultSlot::present(const QStringList& paths, const QString& title,
                                   const std::optional<QString>& inputPath, std::function<void()> onRetry,
                                   const QString& cardName)
{
    if (m_whenEmpty == WhenEmpty::Hides)
        setVisible(!paths.isEmpty());
    // A call that differs just in inputPath, onRetry or cardName stops here, so the present card
    // keeps the values it was built with.
    if (paths == m_shownPaths && title == m_shownTitle)
        return;
    m_shownPaths = paths;
    m_shownTitle = title;
    // The card's own retry may be what asked: it goes later, not under its caller.
    WidgetStyle::discard(m_card);
    m_card = nullptr;
    if (paths.isEmpty())
        return;
    m_card = new ProcessingResultCard(paths, title, inputPath, std::move(onRetry), this);
    if (!cardName.isEmpty())
        m_card->setObjectName(cardName);
    m_layout->addWidget(m_card);
}
