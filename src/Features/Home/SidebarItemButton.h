#pragma once

#include "Shared/AppTheme.h"

#include <QAbstractButton>
#include <QKeySequence>

#include <optional>

// One destination row of the sidebar: gradient icon tile, title and an optional count,
// teal when selected, tinted while the pointer is over it.
class SidebarItemButton : public QAbstractButton {
    Q_OBJECT
public:
    SidebarItemButton(const QString& title, const QString& systemImage, const IconGradient& gradient,
                      std::optional<int> count, const QKeySequence& shortcut, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    std::optional<int> count() const { return m_count; }
    // The title as drawn at the row's width: cut with an ellipsis when it does not fit.
    QString shownTitle() const;

    QSize sizeHint() const override;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Where the parts of the row go at its width.
    struct Parts {
        QRectF tile;
        std::optional<QRectF> capsule;
        QRectF title;
    };
    Parts parts() const;
    QFont titleFont() const;

    QString m_systemImage;
    IconGradient m_gradient;
    std::optional<int> m_count;
    bool m_selected = false;
    bool m_hovered = false;
};
