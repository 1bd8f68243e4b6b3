#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryRenderedInput.h"

#include <QSet>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

// The row above a list of suggestions: select all, and while something is selected, clear
// and (when the screen offers it) delete with the selected count.
class PhotoLibraryBulkSelectionControls : public QWidget {
    Q_OBJECT
public:
    explicit PhotoLibraryBulkSelectionControls(QWidget* parent = nullptr);

    // A key or text; looked up.
    void setSelectAllTitle(const QString& title);
    // A format key filled with `arguments` (a title that carries a count).
    void setSelectAllTitle(const QString& formatKey, const QVariantList& arguments);
    void setSelectionEmpty(bool isEmpty) { PhotoLibraryRenderedInput::set(*this, m_isSelectionEmpty, isEmpty); }
    void setSelectedCount(int count) { PhotoLibraryRenderedInput::set(*this, m_selectedCount, count); }
    // Both from the screen's selection.
    void showSelection(const QSet<QString>& selectedIDs);
    // No delete button without an action (an empty function).
    void setDeleteAction(std::function<void()> action)
    {
        PhotoLibraryRenderedInput::set(*this, m_deleteAction, std::move(action));
    }
    void setSelectAll(std::function<void()> action) { m_selectAll = std::move(action); }
    void setClearSelection(std::function<void()> action) { m_clearSelection = std::move(action); }

    // Applies the inputs to the widgets (every setter does).
    void render();

private:
    QString m_selectAllTitle;
    std::optional<QVariantList> m_selectAllArguments;
    bool m_isSelectionEmpty = true;
    int m_selectedCount = 0;
    std::function<void()> m_deleteAction;
    std::function<void()> m_selectAll;
    std::function<void()> m_clearSelection;

    QPushButton* m_selectAllButton;
    QPushButton* m_clearButton;
    QPushButton* m_deleteButton;
};
