/*
 * Composites one image onto another with the lighten mode, pixel by pixel. Both images are brought
 * to premultiplied ARGB32, the source is scaled by an opacity byte, and only the overlap of the
 * shifted source with dst is visited. Source pixels left with no alpha after scaling are skipped,
 * and an empty destination pixel simply takes the scaled source.
 */
#include "views/LightenBlend.h"

#include <algorithm>
#include <cmath>

namespace {
// x * y / 255, rounded, for bytes.
inline unsigned mul255(unsigned x, unsigned y)
{
    // Adding 128 rounds, and t + (t >> 8) divides by 255 instead of 256. Example: 255 * 255 + 128
    // = 65153; adding 254 gives 65407, and shifting gives 255.
    const unsigned t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}
} // namespace

void lightenBlend(QImage &dst, const QImage &src, int dx, int dy, double opacity)
{
    if (dst.format() != QImage::Format_ARGB32_Premultiplied)
        dst = dst.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage source = src.format() == QImage::Format_ARGB32_Premultiplied
        ? src
        : src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Opacity is clamped to [0, 1] and made a byte: 0.8 gives 204, and 0 leaves dst unchanged.
    const unsigned k = unsigned(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    if (k == 0)
        return;
    // Example: with dx = -3, a 10-pixel-wide source and an 8-pixel-wide dst, x runs from 0 to 6
    // and reads source columns 3 to 9.
    const int x0 = std::max(0, dx), x1 = std::min(dst.width(), dx + source.width());
    const int y0 = std::max(0, dy), y1 = std::min(dst.height(), dy + source.height());
    for (int y = y0; y < y1; ++y) {
        // Offsetting by -dx lets s[x] be indexed by the destination column.
        const auto *s = reinterpret_cast<const QRgb *>(source.constScanLine(y - dy)) - dx;
        auto *d = reinterpret_cast<QRgb *>(dst.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const QRgb sp = s[x];
            const unsigned sa = mul255(qAlpha(sp), k);
            if (sa == 0)
                continue; // nothing of the source here
            const unsigned sr = mul255(qRed(sp), k), sg = mul255(qGreen(sp), k), sb = mul255(qBlue(sp), k);
            const QRgb dp = d[x];
            const unsigned da = qAlpha(dp);
            if (da == 0) {
                d[x] = qRgba(int(sr), int(sg), int(sb), int(sa));
                continue;
            }
            // Separable lighten on premultiplied colour:
            // c = max(Sc*Da, Dc*Sa) + Sc*(1 - Da) + Dc*(1 - Sa); a = Sa + Da - Sa*Da.
            const auto channel = [&](unsigned sc, unsigned dc) {
                // The max term is rounded with +127 before dividing; the sum is capped at 255
                // because the rounded terms may add up past it.
                const unsigned v = (std::max(sc * da, dc * sa) + 127) / 255 + mul255(sc, 255 - da)
                    + mul255(dc, 255 - sa);
                return int(std::min(v, 255u));
            };
            // Alpha is the union Sa + Da - Sa*Da: 204 over 128 gives 204 + 128 - 102 = 230.
            d[x] = qRgba(channel(sr, qRed(dp)), channel(sg, qGreen(dp)), channel(sb, qBlue(dp)),
                         int(std::min(255u, sa + da - mul255(sa, da))));
        }
    }
}
