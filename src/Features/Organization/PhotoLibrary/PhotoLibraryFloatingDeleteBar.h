#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryRenderedInput.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The floating card at the bottom of a review screen while something is selected: how many
// items, how much deleting them should free, and the red delete button. The button only
// reports the press (the screen confirms and deletes) and is never disabled by the bar.
class PhotoLibraryFloatingDeleteBar : public QWidget {
    Q_OBJECT
public:
    explicit PhotoLibraryFloatingDeleteBar(QWidget* parent = nullptr);

    void setSelectedCount(int count) { PhotoLibraryRenderedInput::set(*this, m_selectedCount, count); }
    void setSelectedBytes(qint64 bytes) { PhotoLibraryRenderedInput::set(*this, m_selectedBytes, bytes); }
    // While true the size line says the size is still being measured.
    void setMeasuring(bool isMeasuring) { PhotoLibraryRenderedInput::set(*this, m_isMeasuring, isMeasuring); }
    void setDeleteAction(std::function<void()> action) { m_deleteAction = std::move(action); }
    // Carried for the screen; nothing here depends on it.
    void setToolID(const QString& toolID) { m_toolID = toolID; }
    QString toolID() const { return m_toolID; }

    // Applies the inputs to the widgets (every setter does).
    void render();

private:
    int m_selectedCount = 0;
    qint64 m_selectedBytes = 0;
    bool m_isMeasuring = false;
    std::function<void()> m_deleteAction;
    QString m_toolID;

    QLabel* m_countLabel;
    QLabel* m_sizeLabel;
    QPushButton* m_deleteButton;
};
