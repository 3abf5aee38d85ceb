/*
 * Builds UIFont values on Qt fonts. The requested name is cut at its first hyphen, mapped to a
 * local family where a rule applies, and replaced by the system family when the font database
 * lacks it, while the UIFont keeps the name and size it was asked for. Weight comes only from the
 * name, and metrics are read from Qt's metrics of the pixel-sized font.
 */
#include "UIFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>

namespace {
// Names the app asks for that this machine knows under another family.
QString familyFor(const QString &name)
{
    const QString lower = name.toLower();
    // Any name containing "kufi" in any case maps here, e.g. "Droid Arabic Kufi".
    if (lower.contains(QLatin1String("kufi")))
        return QStringLiteral("Noto Kufi Arabic");
    return name;
}

bool isBold(const QString &name)
{
    // Case-insensitive, so both "Helvetica-Bold" and "X-Semibold" count as bold.
    return name.contains(QLatin1String("Bold"), Qt::CaseInsensitive);
}

QFont makeFont(const QString &family, CGFloat size, bool bold)
{
    QFont f(family);
    // One pixel per point: the painter's scale gives the screen's pixels.
    f.setPixelSize(std::max(1, int(std::lround(size > 0 ? size : 1))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
} // namespace

UIFont::UIFont() : UIFont(systemFontOfSize(17)) {}

UIFont UIFont::fontWithName(const QString &name, CGFloat size)
{
    // "Helvetica-Bold" gives "Helvetica"; a name without a hyphen is used whole.
    const QString base = name.section('-', 0, 0);
    QString family = familyFor(base);
    if (!QFontDatabase::hasFamily(family))
        family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return UIFont(name, size, makeFont(family, size, isBold(name)));
}

UIFont UIFont::systemFontOfSize(CGFloat size)
{
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return UIFont(QStringLiteral(".SFUIText"), size, makeFont(family, size, false));
}

UIFont UIFont::boldSystemFontOfSize(CGFloat size)
{
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return UIFont(QStringLiteral(".SFUIText-Semibold"), size, makeFont(family, size, true));
}

QString UIFont::familyName() const
{
    return font_.family();
}

CGFloat UIFont::lineHeight() const
{
    return QFontMetricsF(font_).height();
}

CGFloat UIFont::ascender() const
{
    return QFontMetricsF(font_).ascent();
}

CGFloat UIFont::descender() const
{
    // Qt reports descent as a positive distance; the sign is flipped so it points below the
    // baseline.
    return -QFontMetricsF(font_).descent();
}
