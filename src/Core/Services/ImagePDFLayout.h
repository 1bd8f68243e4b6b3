#pragma once

// How images are laid out as PDF pages: on paper of their own size or a standard one, with a
// margin in points, and reduced for the document's use.
struct ImagePDFLayout {
    enum class Paper { Original, A4, A5 };
    enum class Quality { SuitableForSharing, Balanced, Original };

    Paper paper = Paper::Original;
    double margin = 0;
    Quality quality = Quality::SuitableForSharing;

    friend bool operator==(const ImagePDFLayout&, const ImagePDFLayout&) = default;
};
