#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// Symbol images by their dotted names ("house.fill"), drawn from the bootstrap-icons SVGs
// embedded in the program. The mapping is the one table resources/symbols/symbols.json.
class SymbolImage {
public:
    // Whether the table maps this name.
    static bool hasMapping(const QString& name);
    // The bootstrap-icons file name (without ".svg") for a name, or an empty string.
    static QString iconName(const QString& name);
    // Every name of the table.
    static QStringList mappedNames();
    // The resource path of the name's SVG; a mark for unknown names so nothing draws blank.
    static QString resourcePath(const QString& name);

    // The symbol rendered at `size` device-independent pixels, filled with `color`.
    static QImage image(const QString& name, QSize size, const QColor& color, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString& name, const QColor& color);
};
