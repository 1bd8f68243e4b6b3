/*
 * Sets up a padded column, adds the content if there is any, and applies the tool surface to the
 * card itself.
 */
#include "Shared/Components/ToolSurfaceCard.h"

#include "Shared/Components/ToolSurface.h"

#include <QVBoxLayout>

ToolSurfaceCard::ToolSurfaceCard(const QColor& tint, QWidget* content, QWidget* parent)
    : QWidget(parent), m_tint(tint), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_layout->setSpacing(12);
    if (content)
        m_layout->addWidget(content);
    ToolSurface::apply(this, tint);
}
