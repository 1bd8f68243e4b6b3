#pragma once

#include "Core/Models/RawValue.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The filter of a scanned page. What each does to the pixels: DocumentPerspectiveTransformer.
enum class DocumentFilterMode { original, enhanced, blackAndWhite, grayscale };

struct DocumentFilterModes : EnumRawValues<DocumentFilterModes, DocumentFilterMode> {
    static constexpr EnumText<DocumentFilterMode> rawValues[] = {
        {DocumentFilterMode::original, u"original"},
        {DocumentFilterMode::enhanced, u"enhanced"},
        {DocumentFilterMode::blackAndWhite, u"blackAndWhite"},
        {DocumentFilterMode::grayscale, u"grayscale"},
    };

    // original, enhanced, blackAndWhite, grayscale.
    // "original", "enhanced", "blackAndWhite", "grayscale"; also the mode's stable id.
    // Exactly one of the four raw values (case-sensitive), else none.
    // "scan.filter." followed by the raw value.
    static QString titleKey(DocumentFilterMode mode);
    // The localised name in the chosen language.
    static QString title(DocumentFilterMode mode);
    // The symbol image name: "photo", "wand.and.stars", "doc.text.fill",
    // "circle.lefthalf.striped.horizontal".
    static QString systemImage(DocumentFilterMode mode);
};
