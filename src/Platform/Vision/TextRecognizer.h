#pragma once

#include "Core/Services/CancellationToken.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// One word of a recognised line, as the recogniser separated it.
struct RecognizedWord {
    QString text;
    QRectF boundingBox; // normalised as the line's box, origin at the top left
};

// One line of recognised text.
struct RecognizedTextLine {
    // The line as read, without leading or trailing blanks and without a space between two Han
    // characters (the recogniser separates every glyph it reads as a word).
    QString text;
    // Where the line stands, normalised 0…1 to the picture with the origin at the TOP left.
    QRectF boundingBox;
    // How sure the recogniser is of the line, 0…1.
    double confidence = 0;
    // Its words in reading order with their boxes, where the recogniser reports them (Tesseract
    // does): the line's text writes every gap between words as one space, however wide.
    QList<RecognizedWord> words = {};
};

// The settings of one recognition.
struct TextRecognitionRequest {
    enum class Level {
        // With the languages' word lists, which correct what the recogniser reads toward real
        // words (the vision framework's accurate level with language correction).
        accurate,
        // Without them: what the recogniser sees, sooner (the fast level without correction).
        fast,
    };
    Level level = Level::accurate;
    // The languages as BCP 47 tags, most wanted first ("zh-Hans", "zh-Hant", "en", "en-US"…).
    QStringList languages{QStringLiteral("zh-Hans"), QStringLiteral("en-US")};
};

// A page read after its way up was found.
struct RecognizedPage {
    // The lines in reading order, their boxes in the picture's own frame (as recognize gives them).
    QList<RecognizedTextLine> lines;
    // Quarter turns clockwise (0…3) that made the picture upright for reading; none when its way
    // up could not be found (too little text, or no orientation data): it was read as it stands.
    std::optional<int> quarterTurns;
};

// The recogniser could not be set up: no language data for any of the request's languages, or
// a language it does not know. Says which; a missing language is also logged once per process.
class TextRecognitionUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The recogniser ran and failed on this picture.
class TextRecognitionFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text recognition, the stand-in for the vision framework's text request. An interface, so the
// tools that read text can be tested with scripted lines; TesseractTextRecognizer is the real one.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // The text lines of an upright picture in reading order. A null picture or one without text
    // gives none. Throws TextRecognitionUnavailable or TextRecognitionFailed as above, and
    // OperationCancelled when `cancellation` is cancelled before or during the recognition (the
    // recogniser stops at its next word). May be called from any number of threads at once.
    virtual QList<RecognizedTextLine> recognize(const QImage& image, const TextRecognitionRequest& request,
                                                const CancellationToken& cancellation = CancellationToken()) const = 0;
    // The text of a page that may stand turned by quarter turns (photographed or scanned the wrong
    // way up, with no tag saying so): its way up is found first and it is read upright. Throws as
    // recognize. This default reads the picture as it stands and takes it as upright.
    virtual RecognizedPage recognizePage(const QImage& image, const TextRecognitionRequest& request,
                                         const CancellationToken& cancellation = CancellationToken()) const
    {
        return {recognize(image, request, cancellation), 0};
    }
};
