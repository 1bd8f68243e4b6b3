#pragma once

#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Conversion/QRCode/BarcodeService.h"
#include "Core/Models/ToolStateModel.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The barcode generator screen without its widgets: the text, caption switch and colour, the
// ASCII gate, the quick-fill samples and a run on a worker with its result or error. Lives on
// the GUI thread; every change ends with stateChanged().
class BarcodeGeneratorModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("barcode-generator");

    struct State {
        QString text = QStringLiteral("SF1083928172");
        bool includeText = true;
        BarcodePalette palette = BarcodePalette::Black;
        std::optional<QString> resultPath;
        bool isGenerating = false;
        std::optional<ProcessingError> error;
    };

    struct Sample {
        QString titleKey;
        QString code;
    };

    struct Environment : ToolEnvironment {
        // Told of each recorded barcode, after the review count has been.
        std::function<void()> recordSuccessfulProcessing;
        static Environment live();
    };

    explicit BarcodeGeneratorModel(Environment environment = Environment::live(), QObject* parent = nullptr);

    const State& state() const { return m_state; }
    static const QList<Sample>& samples();

    // Any character that is not ASCII (a CR LF pair counts as ASCII).
    static bool containsNonASCII(const QString& text);
    bool isGenerateDisabled() const;

    void setText(const QString& text) { assign(m_state.text, text); }
    void setIncludeText(bool include) { assign(m_state.includeText, include); }
    void setPalette(BarcodePalette palette) { assign(m_state.palette, palette); }
    void chooseSample(const Sample& sample);
    // Pixels per point of the screen the picture is drawn for.
    void setDevicePixelRatio(qreal ratio) { m_devicePixelRatio = ratio; }

    // Starts a run from the current choices; ignored while one runs or when disabled.
    void generate();
    void dismissError() { clear(m_state.error); }

signals:
    void generationFinished();

private:
    Environment m_environment;
    State m_state;
    qreal m_devicePixelRatio = 1.0;
};
