#include "Core/Services/ImagePDFLayout.h"

#include "Core/Localization/AppLocalization.h"

QString ImagePDFLayout::rawValue(Paper paper)
{
    switch (paper) {
    case Paper::Original:
        return QStringLiteral("原图尺寸");
    case Paper::A4:
        return QStringLiteral("A4");
    case Paper::A5:
        return QStringLiteral("A5");
    }
    return {};
}

std::optional<ImagePDFLayout::Paper> ImagePDFLayout::paperFromRawValue(QStringView raw)
{
    for (const Paper paper : allPapers())
        if (rawValue(paper) == raw)
            return paper;
    return std::nullopt;
}

const QList<ImagePDFLayout::Paper>& ImagePDFLayout::allPapers()
{
    static const QList<Paper> cases = {Paper::Original, Paper::A4, Paper::A5};
    return cases;
}

QString ImagePDFLayout::title(Paper paper)
{
    const QString suffix = paper == Paper::Original ? QStringLiteral("original") : rawValue(paper).toLower();
    return AppLocalization::string(QStringLiteral("image-to-pdf.paper.") + suffix);
}

QString ImagePDFLayout::rawValue(Quality quality)
{
    switch (quality) {
    case Quality::SuitableForSharing:
        return QStringLiteral("适合传输");
    case Quality::Balanced:
        return QStringLiteral("均衡画质");
    case Quality::Original:
        return QStringLiteral("原图画质");
    }
    return {};
}

std::optional<ImagePDFLayout::Quality> ImagePDFLayout::qualityFromRawValue(QStringView raw)
{
    for (const Quality quality : allQualities())
        if (rawValue(quality) == raw)
            return quality;
    return std::nullopt;
}

const QList<ImagePDFLayout::Quality>& ImagePDFLayout::allQualities()
{
    static const QList<Quality> cases = {Quality::SuitableForSharing, Quality::Balanced, Quality::Original};
    return cases;
}
