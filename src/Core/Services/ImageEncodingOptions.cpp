/*
 * Looks up a level's JPEG quality fraction by its position.
 */
#include "Core/Services/ImageEncodingOptions.h"

double CompressionLevels::quality(CompressionLevel level)
{
    // Same order as allCases(): index 1 gives 0.65.
    static constexpr double table[] = {0.85, 0.65, 0.42};
    return table[allCases().indexOf(level)];
}
