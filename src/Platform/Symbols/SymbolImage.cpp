#include "Platform/Symbols/SymbolImage.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <memory>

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

// Drawn pictures by name, pixel size and colour: screens redraw the same few symbols on every
// change, and parsing and drawing an SVG each time cost more than the rest of the redraw.
// QImage is shared on copy, so a hit costs no pixels. Bounded; any thread.
struct SymbolImageCache {
    QMutex lock;
    QHash<QString, QImage> images;
    static constexpr qsizetype limit = 512;
};

SymbolImageCache& symbolImageCache()
{
    static SymbolImageCache cache;
    return cache;
}

// Parsed symbols by resource path: a symbol is drawn at several sizes and colours (an icon at
// six sizes), and parsing its SVG again for each cost most of a drawing. One drawing at a time
// uses them (QSvgRenderer is not for several threads at once). Bounded.
struct SymbolRendererCache {
    QMutex lock;
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    static constexpr qsizetype limit = 256;
};

SymbolRendererCache& symbolRendererCache()
{
    static SymbolRendererCache cache;
    return cache;
}
} // namespace

bool SymbolImage::hasMapping(const QString& name)
{
    return table().contains(name);
}

QString SymbolImage::iconName(const QString& name)
{
    return table().value(name);
}

QStringList SymbolImage::mappedNames()
{
    return table().keys();
}

QString SymbolImage::resourcePath(const QString& name)
{
    const QString icon = table().value(name, kUnknownIcon);
    return QStringLiteral(":/symbols/") + icon + QStringLiteral(".svg");
}

QImage SymbolImage::image(const QString& name, QSize size, const QColor& color, qreal devicePixelRatio)
{
    const QSize pixels = size * devicePixelRatio;
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(name)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color.rgba64().toArgb32(), 0, 16)
                            .arg(devicePixelRatio);
    SymbolImageCache& cache = symbolImageCache();
    {
        QMutexLocker guard(&cache.lock);
        const auto found = cache.images.constFind(key);
        if (found != cache.images.constEnd())
            return *found;
    }
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        SymbolRendererCache& parsed = symbolRendererCache();
        QMutexLocker drawing(&parsed.lock);
        const QString path = resourcePath(name);
        std::shared_ptr<QSvgRenderer> renderer = parsed.renderers.value(path);
        if (!renderer) {
            renderer = std::make_shared<QSvgRenderer>(path);
            if (parsed.renderers.size() >= SymbolRendererCache::limit)
                parsed.renderers.clear();
            parsed.renderers.insert(path, renderer);
        }
        if (renderer->isValid() && !pixels.isEmpty()) {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            // Keep the icon's aspect ratio, centred in the square.
            QSizeF box = renderer->defaultSize();
            box.scale(QSizeF(pixels), Qt::KeepAspectRatio);
            const QRectF target((pixels.width() - box.width()) / 2.0, (pixels.height() - box.height()) / 2.0,
                                box.width(), box.height());
            renderer->render(&p, target);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(img.rect(), color);
        }
    }
    img.setDevicePixelRatio(devicePixelRatio);
    QMutexLocker guard(&cache.lock);
    if (cache.images.size() >= SymbolImageCache::limit)
        cache.images.clear();
    cache.images.insert(key, img);
    return img;
}

QIcon SymbolImage::icon(const QString& name, const QColor& color)
{
    QIcon icon;
    for (int s : {16, 20, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(image(name, QSize(s, s), color)));
    return icon;
}
