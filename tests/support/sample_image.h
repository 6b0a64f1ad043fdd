#pragma once

#include <QImage>

namespace survey::testing {

/// An opaque figure-like image in `format`: a white third, a gradient third and a third of noise. With an
/// odd width its rows fill no whole number of words in any sample layout.
inline QImage figureLikeImage(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    unsigned noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int shade = (noise >> 16) & 0xFF;
            image.setPixel(x, y,
                           y < height / 3       ? qRgb(255, 255, 255)
                           : y < 2 * height / 3 ? qRgb(x * 255 / width, (255 - y) & 0xFF, 40)
                                                : qRgb(shade, shade / 2, 255 - shade));
        }
    return image;
}

} // namespace survey::testing
