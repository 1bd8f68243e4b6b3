/*
 * Declares a column that reports to its owner through two signals, one for a chosen destination
 * and one for changed search text, and is told through setSelectedDestination() which destination
 * is current. The owner keeps both states and may write to the search field directly.
 */
#pragma once

#include "Features/Home/MacSidebarDestination.h"

#include <QHash>
#include <QWidget>

class QLineEdit;
class QToolButton;
class MacSidebarItemButton;

// The sidebar column: the program's name, the tool search field and the destination rows
// in two sections.
class MacSidebarView : public QWidget {
    Q_OBJECT
public:
    explicit MacSidebarView(const QList<ToolDefinition>& availableTools, QWidget* parent = nullptr);

    void setSelectedDestination(const MacSidebarDestination& destination);
    QLineEdit* searchField() const { return m_search; }
    // Gives null for a destination that has no row, since QHash::value() falls back to a default
    // value.
    MacSidebarItemButton* row(const MacSidebarDestination& destination) const { return m_rows.value(destination); }
    // The objectName of a destination's row, e.g. "sidebar-row-category-documents".
    static QString rowObjectName(const MacSidebarDestination& destination);

Q_SIGNALS:
    void destinationChosen(const MacSidebarDestination& destination);
    void searchTextChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSearchField(int toolCount);
    QWidget* makeSectionHeader(const QString& text, int spaceAbove);
    MacSidebarItemButton* makeRow(const MacSidebarDestination& destination, const QList<ToolDefinition>& tools);

    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    // Keyed by destination, so MacSidebarDestination needs equality and a qHash overload.
    QHash<MacSidebarDestination, MacSidebarItemButton*> m_rows;
};
