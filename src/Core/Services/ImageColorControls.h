#pragma once

#include "Core/Services/Rec709Luma.h"

#include <QImage>
#include <QtGlobal>

#include <array>

// Colour controls on 8-bit pixels, in this order: saturation mixed against the Rec. 709 luma
// (0 is grey, 1 leaves the colour), the brightness offset (added to values in 0…1), and contrast
// about mid-grey (1 leaves the picture). Values are limited to brightness −2…2, contrast 0…8 and
// saturation 0…8; a non-finite value acts as its neutral one. Shared by the enhancement chain
// and the document page filters; keeps no state, so any number of threads may use it.
struct ColorControls {
    double brightness = 0;
    double contrast = 1;
    double saturation = 1;

    // The controls as a per-pixel step with lookup tables, for chains that run several steps in
    // one pass over the pixels. Cheap to copy.
    class Stage {
    public:
        explicit Stage(const ColorControls& controls);
        // False when the controls change no pixel.
        bool isActive() const { return m_active; }
        // Changes one pixel's channels (each 0…255) in place.
        void operator()(int& r, int& g, int& b) const
        {
            if (m_mixesLuma) {
                const int l = Rec709Luma::of(r, g, b);
                // C++20 shifts negative values arithmetically, so this rounds either way.
                r = qBound(0, l + (((r - l) * m_saturationFixed + 32768) >> 16), 255);
                g = qBound(0, l + (((g - l) * m_saturationFixed + 32768) >> 16), 255);
                b = qBound(0, l + (((b - l) * m_saturationFixed + 32768) >> 16), 255);
            }
            r = m_tone[size_t(r)];
            g = m_tone[size_t(g)];
            b = m_tone[size_t(b)];
        }
        // The brightness and contrast curve alone, for grey values.
        quint8 tone(int value) const { return m_tone[size_t(value)]; }

    private:
        std::array<quint8, 256> m_tone{};
        int m_saturationFixed = 65536;
        bool m_mixesLuma = false;
        bool m_active = false;
    };

    Stage stage() const { return Stage(*this); }

    // The picture through the controls, same size. A grey picture (Format_Grayscale8) stays grey
    // and gets the brightness and contrast curve; any other becomes Format_ARGB32 when it has an
    // alpha channel (alpha untouched), else Format_RGB32. Pass a picture the caller no longer needs
    // by move and it is worked on in place. A null picture gives a null one.
    QImage apply(QImage image) const;
};
