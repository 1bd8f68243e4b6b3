/*
 * addResultSlot creates the slot and places it in a column; resultCard asks that slot for its card
 * and gives null before it exists.
 */
#include "Shared/Components/ToolScreen.h"

#include <QBoxLayout>

ProcessingResultCard* ToolScreen::resultCard() const
{
    return m_resultSlot ? m_resultSlot->card() : nullptr;
}

void ToolScreen::addResultSlot(QBoxLayout* column, ProcessingResultSlot::WhenEmpty whenEmpty, QWidget* parent,
                               const QString& name)
{
    m_resultSlot = new ProcessingResultSlot(name, whenEmpty, parent);
    column->addWidget(m_resultSlot);
}
