#pragma once
// Text colours that stay readable whatever the desktop's colour scheme. A window that fixes one
// of the two colours of a text (the background of the list, the colour of a link) fixes the other
// too, or picks it from what the scheme gives so that the two keep enough contrast. Contrast is
// measured as the screen-reading guidelines do: relative luminance from the sRGB channels, and the
// ratio (lighter + 0.05) / (darker + 0.05), from 1 (none) to 21 (black on white).
#include <QColor>
#include <algorithm>
#include <cmath>

// The contrast that normal-sized text needs.
inline constexpr double ReadableContrast = 4.5;

inline double RelativeLuminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

inline double ContrastRatio(const QColor &one, const QColor &other)
{
    const double a = RelativeLuminance(one);
    const double b = RelativeLuminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// `wanted` where it is readable on `background`; otherwise `wanted` mixed towards white (on a dark
// background) or black (on a light one) just far enough to be readable.
inline QColor ReadableOn(const QColor &wanted, const QColor &background, double contrast = ReadableContrast)
{
    if (ContrastRatio(wanted, background) >= contrast)
        return wanted;
    // The background's own contrast with white and with black tells which way there is room.
    const QColor towards = ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background)
                               ? QColor(Qt::white)
                               : QColor(Qt::black);
    const QColor from = wanted.toRgb();
    for (int step = 1; step <= 20; ++step) {
        const double share = step / 20.0;
        const QColor mixed = QColor::fromRgbF(float(from.redF() + (towards.redF() - from.redF()) * share),
                                              float(from.greenF() + (towards.greenF() - from.greenF()) * share),
                                              float(from.blueF() + (towards.blueF() - from.blueF()) * share));
        if (ContrastRatio(mixed, background) >= contrast)
            return mixed;
    }
    return towards;
}
