#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The filter of a scanned page. What each does to the pixels: DocumentPerspectiveTransformer.
enum class DocumentFilterMode { original, enhanced, blackAndWhite, grayscale };

namespace DocumentFilterModes {

// original, enhanced, blackAndWhite, grayscale.
const QList<DocumentFilterMode>& allCases();
// "original", "enhanced", "blackAndWhite", "grayscale"; also the mode's stable id.
QString rawValue(DocumentFilterMode mode);
// Exactly one of the four raw values (case-sensitive), else none.
std::optional<DocumentFilterMode> fromRawValue(QStringView raw);
// "scan.filter." followed by the raw value.
QString titleKey(DocumentFilterMode mode);
// The localised name in the chosen language.
QString title(DocumentFilterMode mode);
// The symbol image name: "photo", "wand.and.stars", "doc.text.fill",
// "circle.lefthalf.striped.horizontal".
QString systemImage(DocumentFilterMode mode);

} // namespace DocumentFilterModes
