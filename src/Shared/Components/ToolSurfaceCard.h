#pragma once

#include <QColor>
#include <QWidget>

class QVBoxLayout;

// A tool-surface card that holds its content 16 pixels inside the outline on every side.
// The card takes the size of its padded content; callers that want a full-width card let
// the layout stretch it.
class ToolSurfaceCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 16;

    explicit ToolSurfaceCard(const QColor& tint, QWidget* content = nullptr, QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }
    // Where the card's content goes.
    QVBoxLayout* contentLayout() const { return m_layout; }

private:
    QColor m_tint;
    QVBoxLayout* m_layout;
};
