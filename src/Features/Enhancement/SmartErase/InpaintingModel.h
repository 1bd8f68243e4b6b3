#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A loaded inpainting model: named image inputs that each declare their pixel size and format,
// named outputs, and one prediction. The erase tool feeds it "image" (colour) and "mask"
// (grey, white marks what to fill) and reads the image "output" of the same size.
class InpaintingModel {
public:
    enum class PixelFormat { rgb, grey };

    struct ImageInput {
        QString name;
        int width = 0;
        int height = 0;
        PixelFormat format = PixelFormat::rgb;
        friend bool operator==(const ImageInput&, const ImageInput&) = default;
    };

    // What a prediction is handed: the inputs by name, each already in its declared size and
    // format, and the part of the canvas that holds real picture (outside it lie bars that the
    // model must neither fill nor copy from).
    struct Request {
        QHash<QString, QImage> inputs;
        QRectF content;
    };

    virtual ~InpaintingModel() = default;
    // The image input of that name; none when there is no such input or it takes no image.
    virtual std::optional<ImageInput> imageInput(const QString& name) const = 0;
    // The names of the outputs that are images.
    virtual QList<QString> imageOutputs() const = 0;
    // The outputs by name. Throws std::exception when the prediction fails.
    virtual QHash<QString, QImage> predict(const Request& request) const = 0;
    // Whether the model takes its inputs at any pixel size (both inputs the same size, the
    // output that size too). Such a model is handed the photo's region as it is, never scaled,
    // so a fill keeps the photo's own sharpness.
    virtual bool takesAnySize() const { return false; }
};

// Reads a model file: a small JSON description of the interface ("inputs" with name, width,
// height and format "rgb" or "grey"; "outputs" with their names) and of the kind of model that
// serves it ("kind"). Kinds are registered by name; the program registers "classical"
// (ClassicalInpaintingModel), and a network plugs in as another kind.
namespace InpaintingModelLoader {

struct Description {
    QString kind;
    QList<InpaintingModel::ImageInput> inputs;
    QList<QString> outputs;
};

using Factory = std::function<std::unique_ptr<InpaintingModel>(const Description&)>;

// Makes `kind` loadable (a later registration of the same name replaces the earlier one).
// Safe on any thread.
void registerKind(const QString& kind, Factory factory);

// The model described by the file at `path` (a Qt resource path too). Throws
// SmartEraseError::modelUnavailable when the file is missing, unreadable, not a description,
// declares sizes outside 1…8192, or names a kind that is not registered.
std::unique_ptr<InpaintingModel> load(const QString& path);

// The description alone, with the same checks.
Description readDescription(const QString& path);

// The model file that ships with the program.
QString resourceModelPath();

} // namespace InpaintingModelLoader
