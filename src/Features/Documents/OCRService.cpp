/*
 * Turns one page picture into text by sending it to the recogniser with a fixed request and
 * joining the lines it returns; recognize() is readPage() without the orientation flag.
 */
#include "Features/Documents/OCRService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ProcessingError.h"
#include "Platform/Vision/TesseractTextRecognizer.h"

#include <QStringList>

#include <algorithm>

int OCRProgress::currentPageNumber() const
{
    // With 1 of 3 pages done this gives 2; with 3 of 3 it stays at 3 and does not become 4.
    return std::min(completedPageCount + 1, totalPageCount);
}

QString OCRProgress::description() const
{
    return AppLocalization::format(QStringLiteral("ocr.progress.format"),
                                   {qlonglong(currentPageNumber()), qlonglong(totalPageCount)});
}

OCRService::OCRService(const TextRecognizer& recognizer) : m_recognizer(&recognizer) {}

TextRecognitionRequest OCRService::request()
{
    TextRecognitionRequest request;
    request.level = TextRecognitionRequest::Level::accurate;
    request.languages = {QStringLiteral("zh-Hans"), QStringLiteral("en-US")};
    return request;
}

const TextRecognizer& OCRService::defaultRecognizer()
{
    return TesseractTextRecognizer::shared();
}

QString OCRService::recognize(const QImage& image, const CancellationToken& cancellation) const
{
    return readPage(image, cancellation).text;
}

OCRPageText OCRService::readPage(const QImage& image, const CancellationToken& cancellation) const
{
    if (image.isNull())
        throw ProcessingError::unreadableFile(QStringLiteral("image"));
    const RecognizedPage page = m_recognizer->recognizePage(image, request(), cancellation);
    QStringList lines;
    for (const RecognizedTextLine& line : page.lines)
        lines << line.text;
    // No lines join to an empty text. The flag asks whether a turn was determined, not how large
    // it is, so a page found upright with 0 turns counts as found.
    return {lines.join(QLatin1Char('\n')), page.quarterTurns.has_value()};
}
