#pragma once

#include "Features/Home/SidebarDestination.h"

#include <QHash>
#include <QWidget>

class QLineEdit;
class QToolButton;
class SidebarItemButton;

// The sidebar column: the program's name, the tool search field and the destination rows
// in two sections.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(const QList<ToolDefinition>& availableTools, QWidget* parent = nullptr);

    void setSelectedDestination(const SidebarDestination& destination);
    QLineEdit* searchField() const { return m_search; }
    SidebarItemButton* row(const SidebarDestination& destination) const { return m_rows.value(destination); }
    // The objectName of a destination's row, e.g. "sidebar-row-category-documents".
    static QString rowObjectName(const SidebarDestination& destination);

Q_SIGNALS:
    void destinationChosen(const SidebarDestination& destination);
    void searchTextChanged(const QString& text);
    // Return in the search field: open what it found.
    void searchSubmitted();
    // Down in the search field: move to what it found.
    void searchLeftDownwards();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSearchField(int toolCount);
    QWidget* makeSectionHeader(const QString& text, int spaceAbove);
    SidebarItemButton* makeRow(const SidebarDestination& destination, const QList<ToolDefinition>& tools);

    QLineEdit* m_search = nullptr;
    QHash<SidebarDestination, SidebarItemButton*> m_rows;
};
