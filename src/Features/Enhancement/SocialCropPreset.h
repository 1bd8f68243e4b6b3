#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The aspect presets of the crop tool, in the order every preset list shows them.
enum class SocialCropPreset { Square, ThreeByFour, FourByFive, NineBySixteen, SixteenByNine, TwoByThree, FourByThree };

namespace SocialCropPresets {
QString rawValue(SocialCropPreset preset); // "square", "threeByFour", …
// Exact, case-sensitive match of a raw value; anything else gives none.
std::optional<SocialCropPreset> fromRawValue(QStringView text);
const QList<SocialCropPreset>& allCases();
// The height that gives the preset's ratio at `width`, halves away from zero, at least 1.
qint64 outputHeight(SocialCropPreset preset, qint64 width);
// The width a preset is applied at: 1440 for 4:3, 1080 for the others.
qint64 outputWidth(SocialCropPreset preset);
// Shown verbatim in every language.
QString ratioText(SocialCropPreset preset); // "3:4"
QString subtitle(SocialCropPreset preset);
QString platformLabel(SocialCropPreset preset);
// The first "·" piece of the platform label, trimmed ("小红书笔记").
QString cardTitle(SocialCropPreset preset);
QString symbolName(SocialCropPreset preset);
// The quick ratio chip's title ("3:4 小红书"); the square preset has no chip, its title is "1:1".
QString chipTitle(SocialCropPreset preset);
// Why the platforms want this ratio, as the presets guide explains it.
QString guideDescription(SocialCropPreset preset);
} // namespace SocialCropPresets
