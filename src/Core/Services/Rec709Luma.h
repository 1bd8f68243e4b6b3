#pragma once

// Rec. 709 luma weights in 16-bit fixed point; they sum to 65536, so a grey pixel keeps its value.
namespace Rec709Luma {

constexpr int red = 13933;
constexpr int green = 46871;
constexpr int blue = 4732;

// The luma of one 8-bit colour, rounded.
constexpr int of(int r, int g, int b)
{
    return (red * r + green * g + blue * b + 32768) >> 16;
}

} // namespace Rec709Luma
