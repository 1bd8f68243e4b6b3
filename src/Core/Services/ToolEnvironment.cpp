/*
 * Builds the environment whose history HistoryContainer looks up afresh at each call.
 */
#include "Core/Services/ToolEnvironment.h"

#include "Core/Services/HistoryContainer.h"

ToolEnvironment ToolEnvironment::live()
{
    ToolEnvironment environment;
    environment.history = &HistoryContainer::sharedMainContext;
    return environment;
}
