#pragma once

#include "Core/Services/CancellationToken.h"
#include "Platform/Vision/TextRecognizer.h"

#include <QImage>
#include <QString>

// How far a recognition run has come, for the progress line under the page grid.
struct OCRProgress {
    int completedPageCount = 0;
    int totalPageCount = 0;

    // The 1-based number of the page being read, never above the total.
    int currentPageNumber() const;
    // "Recognising page 2 of 3" in the program's language.
    QString description() const;

    friend bool operator==(const OCRProgress&, const OCRProgress&) = default;
};

// A page's text and whether its way up was found before it was read.
struct OCRPageText {
    QString text;
    // False when the recogniser could not tell which way up the page stands: it was read as it
    // stands, and a page turned the wrong way reads as nonsense.
    bool orientationFound = true;
};

// One page picture to plain text: the lines the recogniser finds, in reading order, joined with
// line feeds. Holds only the recogniser it reads with; copies are cheap and every call stands
// alone, so one value may serve any number of threads.
class OCRService {
public:
    // `recognizer` must outlive the service; by default the in-process Tesseract engine.
    explicit OCRService(const TextRecognizer& recognizer = defaultRecognizer());

    // Throws ProcessingError::unreadableFile("image") for a null picture before the recogniser
    // is asked; the recogniser's own errors (and OperationCancelled) pass through unchanged. A
    // picture without text gives "".
    // The page is read upright whichever quarter turn it stands in (TextRecognizer::recognizePage).
    QString recognize(const QImage& image, const CancellationToken& cancellation = CancellationToken()) const;
    // The same, with whether the page's way up was found.
    OCRPageText readPage(const QImage& image, const CancellationToken& cancellation = CancellationToken()) const;

    // Accurate, with word lists, Simplified Chinese before English.
    static TextRecognitionRequest request();
    static const TextRecognizer& defaultRecognizer();

private:
    const TextRecognizer* m_recognizer;
};
