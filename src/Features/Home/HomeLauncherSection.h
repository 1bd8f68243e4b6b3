#pragma once

#include "Core/Models/ToolDefinition.h"
#include "Features/Home/SidebarDestination.h"

#include <QList>
#include <QWidget>

// The launcher part of the home page: the six fixed shortcuts with the link to every tool,
// then the four category cards with their tool counts. Holds no state; it asks the page to
// open a tool or a destination.
class HomeLauncherSection : public QWidget {
    Q_OBJECT
public:
    // `catalogue`: the available tools, in catalogue order.
    explicit HomeLauncherSection(const QList<ToolDefinition>& catalogue, QWidget* parent = nullptr);

Q_SIGNALS:
    void toolRequested(const QString& toolID);
    void destinationRequested(const SidebarDestination& destination);

private:
    QWidget* buildQuickTools(const QList<ToolDefinition>& catalogue);
    QWidget* buildCategories(const QList<ToolDefinition>& catalogue);
};
