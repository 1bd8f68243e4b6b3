#pragma once

#include "Platform/Vision/TextRecognizer.h"

#include <optional>

// Text recognition with Tesseract 5 in-process (LSTM models of the Debian language packages,
// automatic page segmentation). Pictures are read as 8-bit grey, transparency as white paper. Each
// thread keeps one engine per level and language set, made on first use (loading the models is
// slow) and reused; an engine is never shared between threads. Languages: "zh-Hans" (chi_sim),
// "zh-Hant" (chi_tra) and "en" with any region (eng); the engine starts with those whose data is
// installed and logs once which are missing. Holds no state of its own, so one instance serves all.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    QList<RecognizedTextLine> recognize(const QImage& image, const TextRecognitionRequest& request,
                                        const CancellationToken& cancellation = CancellationToken()) const override;
    // The way up is found by Tesseract's orientation detection (the legacy "osd" data of the
    // tesseract-ocr-osd package) on a page with enough text; a margin below
    // minimumOrientationConfidence counts as not found.
    RecognizedPage recognizePage(const QImage& image, const TextRecognitionRequest& request,
                                 const CancellationToken& cancellation = CancellationToken()) const override;
    static constexpr float minimumOrientationConfidence = 1.0F;

    // The one instance.
    static const TesseractTextRecognizer& shared();

    // Tesseract's name for a BCP 47 tag ("zh-Hans" → "chi_sim"); none for a language it is not
    // set up for here.
    static std::optional<QString> tesseractLanguage(const QString& tag);

    // The text with every run of blanks between two Han characters removed.
    static QString joiningHanCharacters(const QString& text);
};
