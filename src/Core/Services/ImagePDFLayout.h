#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// How images are laid out as PDF pages: on paper of their own size or a standard one, with a
// margin in points, and reduced for the document's use.
struct ImagePDFLayout {
    enum class Paper { Original, A4, A5 };
    enum class Quality { SuitableForSharing, Balanced, Original };

    Paper paper = Paper::Original;
    double margin = 0;
    Quality quality = Quality::SuitableForSharing;

    friend bool operator==(const ImagePDFLayout&, const ImagePDFLayout&) = default;

    // "原图尺寸", "A4", "A5".
    static QString rawValue(Paper paper);
    static std::optional<Paper> paperFromRawValue(QStringView raw);
    static const QList<Paper>& allPapers();
    // The paper's name in the chosen language ("image-to-pdf.paper.original", ".a4", ".a5").
    static QString title(Paper paper);
    // "适合传输", "均衡画质", "原图画质"; the quality picker's segment labels.
    static QString rawValue(Quality quality);
    static std::optional<Quality> qualityFromRawValue(QStringView raw);
    static const QList<Quality>& allQualities();
};
