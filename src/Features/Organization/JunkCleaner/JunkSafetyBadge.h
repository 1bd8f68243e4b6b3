#pragma once

#include "Core/Models/JunkSafetyLevel.h"

#include <QWidget>

// The small capsule telling whether a group may go without a look: a dot and the level's
// title in green (safe) or orange (needs review).
class JunkSafetyBadge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text CONSTANT)
public:
    explicit JunkSafetyBadge(JunkSafetyLevel level, QWidget* parent = nullptr);

    JunkSafetyLevel level() const { return m_level; }
    QColor color() const;
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    JunkSafetyLevel m_level;
};
