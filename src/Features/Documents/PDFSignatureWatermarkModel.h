#pragma once

#include "Features/Documents/PDFStampOptions.h"
#include "Features/Documents/SinglePDFToolModel.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class SettingsStore;

// The signature and watermark screen without its widgets: the imported PDF as a private working
// copy, the watermark and signature options, the signature from the pad, a picked photo or the
// last saved one, and the stamp run off the GUI thread, which outlives the screen and records its
// output. Every change of an option clears the shown result. Lives on the GUI thread.
class PDFSignatureWatermarkModel : public SinglePDFToolModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("pdf-signature-watermark");
    // The longest side a picked stamp picture is decoded at: far above what 220 points need.
    static constexpr int pickedSignatureMaxSide = 2048;

    struct State : SinglePDFSelection {
        qint64 pageCount = 0; // of the working copy; 0 when it does not open
        QString watermark;
        double watermarkOpacity = 0.25;
        double watermarkSize = 0.09;
        PDFWatermarkPosition watermarkPosition = PDFWatermarkPosition::Center;
        PDFWatermarkColor watermarkColor = PDFWatermarkColor::Red;
        bool repeatsOnEveryPage = true;
        std::optional<QImage> signature;
        std::optional<SignatureRelativePlacement> signaturePlacement;
        bool signatureOnLastPageOnly = true;
        qint64 pagesDone = 0;
        qint64 pagesTotal = 0;
        std::optional<QString> resultURL;
    };

    struct Environment : ToolEnvironment {
        SettingsStore* settings = nullptr; // the shared store when none
        static Environment live();
    };

    PDFSignatureWatermarkModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);

    // The preset watermarks as written (the keys of their translations).
    static const QStringList& watermarkPresets();
    // The presets in the chosen language: what the chips show, and what a chip puts into the
    // watermark field, so the pages carry the words the user picked.
    static QStringList watermarkPresetTexts();
    const State& state() const { return m_state; }

    // Copies the picked PDF into the working folder off the GUI thread; the options stay.
    void importPDF(const QString& path) override;

    void setWatermark(const QString& text);
    void setWatermarkPosition(PDFWatermarkPosition position);
    void setWatermarkColor(PDFWatermarkColor color);
    void setWatermarkSize(double size);
    void setWatermarkOpacity(double opacity);
    void setRepeatsOnEveryPage(bool repeats);

    // A signature picture; the placement stays.
    void setSignature(const QImage& image);
    // A finished drawing from the pad: the signature, and the last saved one from now on.
    void keepDrawnSignature(const QImage& image);
    // Asks the picker for one photo; a photo that cannot be had or decoded changes nothing.
    void pickSignaturePhoto();
    void loadSignaturePhoto(const PhotoPickerItemPtr& item);
    // The last signature drawn on the pad, offered while no signature is set.
    bool offersSavedSignature() const { return !m_state.signature && m_savedSignature.has_value(); }
    void useSavedSignature();
    void removeSignature();
    void chooseSignaturePosition(PDFSignaturePosition position);
    // From dragging in the preview (the default corner when none).
    void setSignaturePlacement(const std::optional<SignatureRelativePlacement>& placement);
    void setSignatureOnLastPageOnly(bool lastPageOnly);

    // The options a run starts with: opacity within 0.05…0.8, size within 0.03…0.16.
    PDFStampOptions stampOptions() const;
    // Stamps the working copy off the GUI thread; ignored before an import and while a run goes.
    void process();

    QString importTitle() const { return importTitleKey(); }
    QString exportTitle() const;
    QString drawButtonTitle() const;
    // A slider's value as a whole percentage, cut toward zero ("9%").
    static QString percentText(double value);

signals:
    // A picked photo was tried (decoded or not).
    void signaturePhotoLoadFinished();

private:
    struct ImportOutcome;
    void reloadSavedSignature();
    SettingsStore& settings() const;
    // Clears the shown result and announces the change.
    void optionChanged();

    std::shared_ptr<PhotoPicker> m_picker;
    SettingsStore* m_settings;
    State m_state;
    std::optional<QImage> m_savedSignature;
    quint64 m_photoGeneration = 0;
};
