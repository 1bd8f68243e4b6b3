#include "Features/Enhancement/Composition/PhotoToolScreen.h"

#include "Shared/Components/ProcessingResultSlot.h"

ProcessingResultCard* PhotoToolScreen::resultCard() const
{
    return m_resultSlot->card();
}
