/*
 * Formats a signed byte count in decimal units, choosing the largest unit the magnitude reaches
 * and trimming zeros after the decimal point.
 */
#include "platform/foundation/NSByteCountFormatter.h"

#include <cmath>
#include <cstdlib>

namespace NSByteCountFormatter {
QString stringFromByteCount(long long byteCount)
{
    if (byteCount == 0)
        return QStringLiteral("Zero KB");
    const double bytes = double(byteCount);
    if (std::llabs(byteCount) < 1000)
        return QStringLiteral("%1 %2").arg(byteCount).arg(std::llabs(byteCount) == 1 ? "byte" : "bytes");
    // Kilobytes whole, megabytes with one decimal, larger units with two; trailing zeros dropped.
    static const struct { const char *unit; double size; int decimals; } units[] = {
        {"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}, {"PB", 1e15, 2}};
    size_t i = 0;
    // Stops at the largest unit not above the magnitude, PB at most: 1,500,000 bytes passes MB but
    // not GB, giving "1.5" MB.
    while (i + 1 < std::size(units) && std::fabs(bytes) >= units[i + 1].size)
        ++i;
    QString number = QString::number(bytes / units[i].size, 'f', units[i].decimals);
    // Only a number with a decimal point is trimmed, so "120" KB keeps its zero while "2.50"
    // becomes "2.5" and "3.00" becomes "3".
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(units[i].unit);
}
} // namespace NSByteCountFormatter
