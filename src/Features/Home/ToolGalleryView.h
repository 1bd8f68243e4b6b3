#pragma once

#include "Core/Models/ToolDefinition.h"
#include "Shared/AppTheme.h"

#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class ToolCard;
class QLabel;

// The page of the all-tools destination and of each category: a header banner and a grid of
// tool cards, filtered live by the sidebar's search text. Pressing a card hands its tool id to
// `onSelectTool`.
class ToolGalleryView : public QScrollArea {
    Q_OBJECT
public:
    // An adaptive grid: as many columns as fit, each between the two widths, `spacing` apart
    // (also between rows).
    struct Columns {
        int minimumWidth = 270;
        int maximumWidth = 400;
        int spacing = 14;
    };
    // The pages' grid: at least 270 and at most 400 wide, 14 apart.
    static Columns defaultColumns() { return Columns(); }

    ToolGalleryView(const QString& title, const QString& subtitle, const QString& systemImage,
                    const IconGradient& gradient, const QList<ToolDefinition>& tools, const QString& searchText,
                    std::function<void(QString)> onSelectTool, const QSet<QString>& newToolIDs,
                    const Columns& columns = defaultColumns(), QWidget* parent = nullptr);
    ~ToolGalleryView() override;

    QString searchText() const { return m_state.searchText; }
    // Gives the keyboard to the first card shown; false when the search left none.
    bool focusFirstCard();
    // Refilters in place (the window calls it as the user types).
    void setSearchText(const QString& text);

    // The tools shown for the current search text, in page order.
    const QList<ToolDefinition>& shownTools() const { return m_state.shownTools; }
    // How many columns the grid has now.
    int columnCount() const { return m_columnCount; }
    // How many columns fit in a grid `availableWidth` wide.
    static int columnCount(int availableWidth, const Columns& columns);
    // The page width (side paddings and scroll bar included) at which the grid shows
    // `count` columns at their widest.
    static int pageWidthFor(int count, const Columns& columns = defaultColumns());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct State {
        QString searchText;
        QList<ToolDefinition> shownTools;
    };

    QWidget* makeHeader(const QString& title, const QString& subtitle, const QString& systemImage,
                        const IconGradient& gradient);
    QWidget* makeEmptyState();
    void render();
    void layoutCards();
    // The index an arrow key moves the keyboard to from the card at `index` (out of range at an
    // edge of the grid); none for other keys.
    std::optional<qsizetype> arrowTarget(qsizetype index, int key) const;

    QList<ToolDefinition> m_tools;
    std::function<void(QString)> m_onSelectTool;
    Columns m_columns;
    State m_state;

    QLabel* m_countLabel = nullptr;
    QWidget* m_grid = nullptr;
    QWidget* m_emptyState = nullptr;
    QHash<QString, ToolCard*> m_cards; // by tool id
    QList<ToolCard*> m_shownCards;
    int m_columnCount = 1;
    int m_laidOutWidth = -1;
};
