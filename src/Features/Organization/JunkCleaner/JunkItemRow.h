#pragma once

#include "Core/Models/JunkItem.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"

class JunkSelectionMark;

// One found file or folder inside an open group card: its mark, name, detail and size. The
// whole row is the button that selects or unselects the item.
class JunkItemRow : public JunkPressableArea {
    Q_OBJECT
public:
    explicit JunkItemRow(const JunkItem& item, QWidget* parent = nullptr);

    const QString& itemId() const { return m_itemId; }
    bool isMarked() const;
    void setMarked(bool selected);

private:
    QString m_itemId;
    JunkSelectionMark* m_mark;
};
