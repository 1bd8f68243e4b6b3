#pragma once

#include "Features/Enhancement/SmartErase/InpaintingModel.h"

#include <QColor>
#include <QFile>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// A model that answers one colour everywhere and remembers what it was asked, so a test can
// tell the model's pixels from the photo's and see the canvas it was given.
class ConstantFillModel : public InpaintingModel {
public:
    explicit ConstantFillModel(QColor fill = QColor(255, 0, 255), QSize size = {512, 512},
                               QString imageName = QStringLiteral("image"),
                               QString outputName = QStringLiteral("output"))
        : m_fill(fill), m_size(size), m_imageName(std::move(imageName)), m_outputName(std::move(outputName))
    {
    }

    // The mask's name is fixed while the image's can be chosen, so a test can build a model whose
    // interface does not match.
    std::optional<ImageInput> imageInput(const QString& name) const override
    {
        if (name == m_imageName)
            return ImageInput{name, m_size.width(), m_size.height(), PixelFormat::rgb};
        if (name == u"mask")
            return ImageInput{name, m_size.width(), m_size.height(), PixelFormat::grey};
        return std::nullopt;
    }
    QList<QString> imageOutputs() const override { return {m_outputName}; }
    QHash<QString, QImage> predict(const Request& request) const override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_last = request;
        }
        // The answer has the model's own size, whatever size the request's images have.
        QImage out(m_size, QImage::Format_RGB888);
        out.fill(m_fill);
        return {{m_outputName, out}};
    }

    // Returns a copy taken under the lock; before the first prediction it is a default-constructed
    // request.
    Request lastRequest() const
    {
        const std::lock_guard lock(m_mutex);
        return m_last;
    }

private:
    QColor m_fill;
    QSize m_size;
    QString m_imageName;
    QString m_outputName;
    mutable std::mutex m_mutex;
    mutable Request m_last;
};

// A model kind that counts how many predictions overlap and takes a while each.
struct OverlapProbe {
    static inline std::atomic<int> running{0};
    static inline std::atomic<int> widest{0};
    static inline std::atomic<int> runs{0};

    class Model : public ConstantFillModel {
    public:
        Model() : ConstantFillModel(QColor(0, 200, 0), QSize(64, 64)) {}
        QHash<QString, QImage> predict(const Request& request) const override
        {
            const int now = ++running;
            int seen = widest.load();
            // A failed exchange reloads `seen`, so a higher count from another thread survives:
            // with now 3 and seen 2, a rival's 4 ends the loop.
            while (now > seen && !widest.compare_exchange_weak(seen, now)) {
            }
            // Holding `running` up this long lets concurrent calls meet.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            --running;
            ++runs;
            return ConstantFillModel::predict(request);
        }
    };

    static void registerKind()
    {
        InpaintingModelLoader::registerKind(
            QStringLiteral("test-overlap-probe"),
            [](const InpaintingModelLoader::Description&) { return std::unique_ptr<InpaintingModel>(new Model); });
    }
    // Call only while no prediction is running: a later decrement would take `running` to -1.
    static void reset()
    {
        running = 0;
        widest = 0;
        runs = 0;
    }
};

// Writes a model description of `kind` with the given interface into `path`.
inline void writeModelFile(const QString& path, const QString& kind, const QString& imageName = QStringLiteral("image"),
                           const QString& outputName = QStringLiteral("output"), int side = 512)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // The first arg call fills %1 to %3; the second puts `side` into all four %4.
    file.write(QStringLiteral(R"({"kind": "%1", "inputs": [{"name": "%2", "width": %4, "height": %4, "format": "rgb"},
 {"name": "mask", "width": %4, "height": %4, "format": "grey"}], "outputs": [{"name": "%3"}]})")
                   .arg(kind, imageName, outputName)
                   .arg(side)
                   .toUtf8());
}
