/*
 * Turns a small JSON file into a ready inpainting model. load() has readDescription() parse and
 * check the file, looks up the factory for its kind in a shared table and lets that factory build
 * the model. registerKind() changes the same table, which is guarded by its mutex. A failed check
 * at any of these steps ends in unavailable(), so callers see one error case whatever the cause.
 */
#include "Features/Enhancement/SmartErase/InpaintingModel.h"

#include "Features/Enhancement/SmartErase/ClassicalInpaintingModel.h"
#include "Features/Enhancement/SmartErase/SmartEraseMask.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace InpaintingModelLoader {
namespace {

// Descriptions are tiny; anything larger is not one.
constexpr qint64 maxDescriptionBytes = 64 * 1024;
constexpr int maxSide = 8192;

// `factories` may be touched only while `mutex` is held, except while registry() first fills it.
struct Registry {
    std::mutex mutex;
    QHash<QString, Factory> factories;
};

Registry& registry()
{
    // Built once on first use, which the language makes thread-safe for a local static. It is
    // never deleted, so it stays usable while other statics are destroyed at exit.
    static Registry* shared = [] {
        auto* r = new Registry;
        r->factories.insert(QStringLiteral("classical"), [](const Description& description) {
            return std::unique_ptr<InpaintingModel>(
                new ClassicalInpaintingModel(description.inputs, description.outputs));
        });
        return r;
    }();
    return *shared;
}

[[noreturn]] void unavailable()
{
    throw SmartEraseError(SmartEraseError::Case::modelUnavailable);
}

} // namespace

void registerKind(const QString& kind, Factory factory)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.factories.insert(kind, std::move(factory));
}

Description readDescription(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxDescriptionBytes)
        unavailable();
    // Asks for one byte more than allowed: if the file grew after the size check, 65537 bytes
    // arrive and the next test refuses it.
    const QByteArray bytes = file.read(maxDescriptionBytes + 1);
    if (bytes.size() > maxDescriptionBytes)
        unavailable();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        unavailable();
    const QJsonObject root = document.object();
    Description description;
    description.kind = root.value(QStringLiteral("kind")).toString();
    if (description.kind.isEmpty() || !root.value(QStringLiteral("inputs")).isArray()
        || !root.value(QStringLiteral("outputs")).isArray())
        unavailable();
    // An element that is not an object reads as an empty one and fails at the format check.
    for (const QJsonValue& value : root.value(QStringLiteral("inputs")).toArray()) {
        const QJsonObject input = value.toObject();
        InpaintingModel::ImageInput image;
        image.name = input.value(QStringLiteral("name")).toString();
        // A missing or non-numeric size becomes 0, which the range check below refuses.
        image.width = input.value(QStringLiteral("width")).toInt(0);
        image.height = input.value(QStringLiteral("height")).toInt(0);
        const QString format = input.value(QStringLiteral("format")).toString();
        if (format == u"rgb")
            image.format = InpaintingModel::PixelFormat::rgb;
        else if (format == u"grey")
            image.format = InpaintingModel::PixelFormat::grey;
        else
            unavailable();
        if (image.name.isEmpty() || image.width < 1 || image.height < 1 || image.width > maxSide
            || image.height > maxSide)
            unavailable();
        description.inputs.append(image);
    }
    for (const QJsonValue& value : root.value(QStringLiteral("outputs")).toArray()) {
        const QString name = value.toObject().value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            unavailable();
        description.outputs.append(name);
    }
    return description;
}

std::unique_ptr<InpaintingModel> load(const QString& path)
{
    const Description description = readDescription(path);
    // The factory is copied out under the lock and called after it is released, so a slow factory
    // holds up nobody and one that calls registerKind() does not deadlock.
    Factory factory;
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        factory = r.factories.value(description.kind);
    }
    // An unknown kind yields an empty function, which would throw std::bad_function_call if
    // called.
    if (!factory)
        unavailable();
    std::unique_ptr<InpaintingModel> model = factory(description);
    if (!model)
        unavailable();
    return model;
}

QString resourceModelPath()
{
    return QStringLiteral(":/models/SmartErase.model");
}

} // namespace InpaintingModelLoader
