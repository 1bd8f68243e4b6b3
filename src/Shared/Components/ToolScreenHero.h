#pragma once

#include "Core/Models/ToolDefinition.h"

#include <QWidget>

#include <optional>

class QLabel;
class LineLimitedLabel;
class ToolArtworkView;

// The header card at the top of a tool screen: the symbol on the category's gradient tile,
// the title and a description of at most two lines, and the tool's illustration on the
// right when one is found (see ToolArtworkResolver). Takes the full width offered.
class ToolScreenHero : public QWidget {
    Q_OBJECT
public:
    // `title` and `subtitle` are localisation keys (a plain text shows unchanged). A screen
    // that knows its tool passes its id, so tools that share a symbol keep their own
    // illustration.
    ToolScreenHero(const QString& title, const QString& subtitle, const QString& systemImage, ToolCategory category,
                   const std::optional<ToolArtwork>& artwork = std::nullopt, const QString& toolId = {},
                   QWidget* parent = nullptr);

    // The illustration shown, or none.
    const std::optional<ToolArtwork>& resolvedArtwork() const { return m_artwork; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemImage;
    ToolCategory m_category;
    std::optional<ToolArtwork> m_artwork;
    QWidget* m_iconSlot;
    QWidget* m_artworkSlot = nullptr;
};
