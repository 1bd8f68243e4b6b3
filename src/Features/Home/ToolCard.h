#pragma once

#include "Core/Models/ToolDefinition.h"

#include <QAbstractButton>
#include <QImage>
#include <QMargins>

#include <functional>

class QLabel;
class QVariantAnimation;

// One tool of a gallery: symbol tile, new-tool badge or category, title, description, an
// open-tool footer and the tool's illustration. The card reacts to the pointer and opens the
// tool when pressed (mouse anywhere on the card, or Enter/Space while focused).
//
// The widget is larger than the card it draws by `shadowMargins()`, so the card's shadow and
// its slight enlargement on hover are not cut off; only the card's own rectangle takes clicks.
class ToolCard : public QAbstractButton {
    Q_OBJECT
public:
    ToolCard(const ToolDefinition& tool, bool isNew, std::function<void()> onSelect, QWidget* parent = nullptr);
    ~ToolCard() override;

    const ToolDefinition& tool() const { return m_tool; }
    bool isNew() const { return m_isNew; }
    bool isHovered() const { return m_hovered; }

    // Room around the card for its shadow; neighbouring cards may overlap it.
    static QMargins shadowMargins();
    // The drawn card inside the widget.
    QRect cardRect() const;
    // The card's natural height at a card width (not counting the shadow margins).
    int cardHeightForWidth(int cardWidth) const;
    // Whether the title is cut at the card's present width (its tooltip then names it whole).
    bool isTitleElided() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    struct Layout;
    Layout layout() const;
    void setHovered(bool hovered);
    QString badgeText() const;
    void placeBadge();
    void prepareTile(qreal devicePixelRatio);

    ToolDefinition m_tool;
    bool m_isNew = false;
    std::function<void()> m_onSelect;
    QString m_title;
    QString m_subtitle;

    bool m_hovered = false;
    bool m_focusRing = false;     // only for focus reached with the keyboard
    double m_hoverProgress = 0.0; // 0 at rest, 1 hovered; animated between
    QVariantAnimation* m_hoverAnimation = nullptr;
    QLabel* m_badge = nullptr;

    // The illustration tile (tinted background and artwork) and its resting and hovered
    // shadows, made once per pixel ratio.
    QImage m_tileImage;
    QImage m_tileShadows[2];
};
