#include "Platform/Symbols/SymbolImage.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {
const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        QFile f(QStringLiteral(":/symbols/symbols.json"));
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            for (auto it = o.begin(); it != o.end(); ++it)
                m.insert(it.key(), it.value().toString());
        }
        return m;
    }();
    return map;
}

const QString kUnknownIcon = QStringLiteral("question-square");
} // namespace

bool SymbolImage::hasMapping(const QString& name) { return table().contains(name); }

QString SymbolImage::iconName(const QString& name) { return table().value(name); }

QStringList SymbolImage::mappedNames() { return table().keys(); }

QString SymbolImage::resourcePath(const QString& name)
{
    const QString icon = table().value(name, kUnknownIcon);
    return QStringLiteral(":/symbols/") + icon + QStringLiteral(".svg");
}

QImage SymbolImage::image(const QString& name, QSize size, const QColor& color, qreal devicePixelRatio)
{
    const QSize pixels = size * devicePixelRatio;
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(name));
    if (renderer.isValid() && !pixels.isEmpty()) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Keep the icon's aspect ratio, centred in the square.
        QSizeF box = renderer.defaultSize();
        box.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF target((pixels.width() - box.width()) / 2.0, (pixels.height() - box.height()) / 2.0,
                            box.width(), box.height());
        renderer.render(&p, target);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
    }
    img.setDevicePixelRatio(devicePixelRatio);
    return img;
}

QIcon SymbolImage::icon(const QString& name, const QColor& color)
{
    QIcon icon;
    for (int s : {16, 20, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(image(name, QSize(s, s), color)));
    return icon;
}
