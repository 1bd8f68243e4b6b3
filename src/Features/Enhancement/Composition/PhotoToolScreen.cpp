/*
 * Gives photo tool screens their run button and result slot, each kept in a member for later
 * updates and added to the caller's column.
 */
#include "Features/Enhancement/Composition/PhotoToolScreen.h"

#include "Shared/Components/PrimaryToolActionButton.h"

#include <QBoxLayout>

// The card belongs to the slot made by addResultSlot(), which has to run before this is called.
ProcessingResultCard* PhotoToolScreen::resultCard() const
{
    return m_resultSlot->card();
}

void PhotoToolScreen::addActionButton(QBoxLayout* column, const QString& titleKey, const QString& symbol,
                                      const QString& name, std::function<void()> action, QWidget* parent)
{
    m_action = PhotoToolWidgets::actionButton(titleKey, symbol, name, std::move(action), parent);
    column->addWidget(m_action);
}

void PhotoToolScreen::addResultSlot(QBoxLayout* column, ProcessingResultSlot::WhenEmpty whenEmpty, QWidget* parent,
                                    const QString& name)
{
    m_resultSlot = new ProcessingResultSlot(name, whenEmpty, parent);
    column->addWidget(m_resultSlot);
}
