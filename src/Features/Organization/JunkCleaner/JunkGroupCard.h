#pragma once

#include "Core/Models/JunkGroup.h"

#include <QList>
#include <QSet>
#include <QWidget>

class JunkItemRow;
class JunkPressableArea;
class JunkSelectionMark;
class QLabel;
class QVBoxLayout;

// The card of one category in the result list: the group mark, icon, title, safety badge,
// size and item count, and the control that opens the card onto one row per item. It shows
// the selection it is given and reports presses; the screen owns the selection.
class JunkGroupCard : public QWidget {
    Q_OBJECT
public:
    explicit JunkGroupCard(const JunkGroup& group, QWidget* parent = nullptr);

    QString groupId() const { return m_group.id(); }
    bool isExpanded() const { return m_expanded; }
    // Applies the screen's selection, whether the card is open, and whether a cleaning runs
    // (which locks the marks but not the open control).
    void render(const QSet<QString>& selectedIds, bool expanded, bool isCleaning);

    JunkPressableArea* selectionControl() const { return m_selectControl; }
    JunkPressableArea* expandControl() const { return m_expandControl; }
    JunkSelectionMark* groupMark() const { return m_mark; }
    const QList<JunkItemRow*>& rows() const { return m_rows; }

signals:
    void groupSelectionToggled(const QString& groupId);
    void expandToggled(const QString& groupId);
    void itemToggled(const QString& itemId);

private:
    void buildRows();

    JunkGroup m_group;
    bool m_expanded = false;
    JunkPressableArea* m_selectControl;
    JunkSelectionMark* m_mark;
    JunkPressableArea* m_expandControl;
    QLabel* m_expandText;
    QLabel* m_expandChevron;
    QWidget* m_rowsPanel;
    QVBoxLayout* m_rowsLayout;
    QList<JunkItemRow*> m_rows;
};
