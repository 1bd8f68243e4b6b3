#pragma once

#include "Core/Models/RawValue.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// Where a box came from.
enum class RedactionKind { face, text, qrCode, manual };

struct RedactionKinds : EnumRawValues<RedactionKinds, RedactionKind> {
    static constexpr EnumText<RedactionKind> rawValues[] = {
        {RedactionKind::face, u"face"},
        {RedactionKind::text, u"text"},
        {RedactionKind::qrCode, u"qrCode"},
        {RedactionKind::manual, u"manual"},
    };
    // A value the table does not hold reads as this one.
    static constexpr RedactionKind unknownReadsAs = RedactionKind::manual;
    // The list's title: "privacy-redaction.kind.<raw>", looked up.
    static QString title(RedactionKind kind);
    // The list row's symbol.
    static QString symbolName(RedactionKind kind);
};

// How confirmed boxes are covered. The raw values are the names the style picker shows.
enum class RedactionStyle { mosaic, blur, blackBar };

struct RedactionStyles : EnumRawValues<RedactionStyles, RedactionStyle> {
    static constexpr EnumText<RedactionStyle> rawValues[] = {
        {RedactionStyle::mosaic, u"像素马赛克"},
        {RedactionStyle::blur, u"高斯模糊"},
        {RedactionStyle::blackBar, u"黑色遮盖条"},
    };
    // A value the table does not hold reads as this one.
    static constexpr RedactionStyle unknownReadsAs = RedactionStyle::blackBar;
};

// One box on the picture, in normalised coordinates of the upright picture (0…1 of its width and
// height, origin at the top left). Only `isConfirmed` changes in place; the box editor keeps a
// box's id across its moves and resizes.
struct RedactionCandidate {
    QUuid id = QUuid::createUuid();
    QRectF rect;
    RedactionKind kind = RedactionKind::manual;
    bool isConfirmed = false;

    bool operator==(const RedactionCandidate&) const = default;
};
