/*
 * Turns the paper and quality choices into their raw texts and back. One table per enum serves
 * both directions and the list of cases, so a choice and its text are paired in a single place.
 * Titles for papers take a separate path through the localization keys.
 */
#include "Core/Services/ImagePDFLayout.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

constexpr EnumText<ImagePDFLayout::Paper> pdfPaperNames[] = {
    {ImagePDFLayout::Paper::Original, u"原图尺寸"},
    {ImagePDFLayout::Paper::A4, u"A4"},
    {ImagePDFLayout::Paper::A5, u"A5"},
};

constexpr EnumText<ImagePDFLayout::Quality> pdfQualityNames[] = {
    {ImagePDFLayout::Quality::SuitableForSharing, u"适合传输"},
    {ImagePDFLayout::Quality::Balanced, u"均衡画质"},
    {ImagePDFLayout::Quality::Original, u"原图画质"},
};

QString ImagePDFLayout::rawValue(Paper paper)
{
    return EnumTexts::text(pdfPaperNames, paper);
}

std::optional<ImagePDFLayout::Paper> ImagePDFLayout::paperFromRawValue(QStringView raw)
{
    return EnumTexts::find(pdfPaperNames, raw);
}

const QList<ImagePDFLayout::Paper>& ImagePDFLayout::allPapers()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QList<Paper> cases = EnumTexts::cases(pdfPaperNames);
    return cases;
}

QString ImagePDFLayout::title(Paper paper)
{
    // Original needs its own key word because its raw value is Chinese text; A4 simply becomes
    // "a4".
    const QString suffix = paper == Paper::Original ? QStringLiteral("original") : rawValue(paper).toLower();
    return AppLocalization::string(QStringLiteral("image-to-pdf.paper.") + suffix);
}

QString ImagePDFLayout::rawValue(Quality quality)
{
    return EnumTexts::text(pdfQualityNames, quality);
}

std::optional<ImagePDFLayout::Quality> ImagePDFLayout::qualityFromRawValue(QStringView raw)
{
    return EnumTexts::find(pdfQualityNames, raw);
}

const QList<ImagePDFLayout::Quality>& ImagePDFLayout::allQualities()
{
    static const QList<Quality> cases = EnumTexts::cases(pdfQualityNames);
    return cases;
}
