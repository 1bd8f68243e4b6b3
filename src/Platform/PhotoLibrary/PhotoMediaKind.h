#pragma once

#include <QString>

#include <optional>

// The kind of a library item. The raw values are the stored form and must not change:
// saved results from earlier launches hold them.
enum class PhotoMediaKind { photo, video };

namespace PhotoMediaKinds {
QString rawValue(PhotoMediaKind kind);
// Exactly the two raw values; any other text (the English case names included) is nothing.
std::optional<PhotoMediaKind> fromRawValue(const QString& raw);
} // namespace PhotoMediaKinds
