#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// Where a box came from.
enum class RedactionKind { face, text, qrCode, manual };

namespace RedactionKinds {
const QList<RedactionKind>& allCases();
QString rawValue(RedactionKind kind); // "face", "text", "qrCode", "manual"
std::optional<RedactionKind> fromRawValue(QStringView raw);
// The list's title: "privacy-redaction.kind.<raw>", looked up.
QString title(RedactionKind kind);
// The list row's symbol.
QString symbolName(RedactionKind kind);
} // namespace RedactionKinds

// How confirmed boxes are covered. The raw values are the names the style picker shows.
enum class RedactionStyle { mosaic, blur, blackBar };

namespace RedactionStyles {
const QList<RedactionStyle>& allCases();
QString rawValue(RedactionStyle style); // "像素马赛克", "高斯模糊", "黑色遮盖条"
std::optional<RedactionStyle> fromRawValue(QStringView raw);
} // namespace RedactionStyles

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
