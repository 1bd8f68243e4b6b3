#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Models/ToolStateModel.h"
#include "Features/Conversion/TextEncoding/TextEncodingService.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The encoding converter screen without its widgets: the picked file, its sample readings,
// the source and target encodings, the preview, the last converted file and the error.
// Reading a picked file (samples, and the whole file when they do not decide) and converting
// run on worker threads; a newer pick wins over an older one, and nothing reaches a model
// that has gone. Lives on the GUI thread; every change ends with stateChanged().
class TextEncodingConverterModel : public ToolStateModel {
    Q_OBJECT
public:
    static constexpr int kPreviewCharacters = 1000;
    inline static const QString toolID = QStringLiteral("text-encoding");

    struct State {
        std::optional<QString> filePath;
        SupportedEncoding sourceEncoding = SupportedEncoding::Gb18030;
        SupportedEncoding targetEncoding = SupportedEncoding::Utf8;
        QString previewText;
        QList<EncodingSample> samples;
        std::optional<QString> resultPath;
        bool isProcessing = false;
        bool isReadingFile = false;
        // The picked file holds bytes no text has: it is not converted.
        bool isNotText = false;
        // The file looks written in an encoding the converter does not read (the detector's
        // name for it, such as "EUC-JP"); it is not converted until the user picks a source.
        std::optional<QString> foreignEncoding;
        bool awaitsSourceChoice = false;
        // What is wrong with the picked file (not text, or where it stops being valid), in the
        // chosen language; none while it reads well.
        std::optional<QString> notice;
        std::optional<ProcessingError> error;
    };

    // What the model writes to and records in; tests hand in their own.
    struct Environment : ToolEnvironment {
        // Told of each recorded conversion, after the review count has been.
        std::function<void()> recordSuccessfulProcessing;
        static Environment live();
    };

    explicit TextEncodingConverterModel(QObject* parent = nullptr, Environment environment = Environment::live());
    ~TextEncodingConverterModel() override;

    const State& state() const { return m_state; }

    // The three choices the target picker offers.
    static const QList<SupportedEncoding>& targetChoices();

    // A freshly picked file: shows it at once, then fills samples, source and preview.
    void selectFile(const QString& path);
    // The picker ended without a file (cancelled): the error goes away.
    void pickerCancelled() { clear(m_state.error); }
    // The picker failed.
    void pickerFailed();
    // A sample card: that encoding becomes the source and the preview reloads. Both are the
    // user's pick of a source, even of the one already chosen.
    void chooseSample(SupportedEncoding encoding);
    void setSourceEncoding(SupportedEncoding encoding);
    void setTargetEncoding(SupportedEncoding encoding) { assign(m_state.targetEncoding, encoding); }
    void loadPreview();
    // Converts with the encodings as they are now; ignored without a file, while running, for
    // a file that is no text, and for one in a foreign encoding until a source is picked.
    void convert();
    // The notices, for a file named `fileName`.
    static QString notTextNotice(const QString& fileName);
    static QString foreignEncodingNotice(const QString& fileName, const QString& encodingName);
    static QString invalidBytesNotice(const QString& fileName, SupportedEncoding encoding,
                                      const TextDecodingFault& fault);
    void dismissError() { clear(m_state.error); }

signals:
    // A picked file has been read and applied; for tests and busy indicators.
    void fileRead();
    // A conversion ended (written, failed or cancelled).
    void conversionFinished();

private:
    Environment m_environment;
    State m_state;
    quint64 m_readGeneration = 0;
    CancellationToken m_readToken;
    CancellationToken m_convertToken;
};
