/*
 * Turns JSON values from a storyboard file into colours, fonts, images and geometry, each read
 * answering false and leaving its output untouched when the value has the wrong shape. Colours may
 * be hex strings, names from the file's own table, a few system names, or component objects.
 * readNamedColors fills that table with the same colour reader. The four geometry readers share
 * one helper that accepts only an array of exactly the expected number of numbers.
 */
#include "platform/ui/storyboard/NibValue.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace {
// Fails on a wrong length or any non-number, but entries before the bad one are already written to
// out, which is why callers pass a scratch array. For example, [1, 2, "x", 4] with count 4 fills
// out[0] and out[1], then answers false.
bool numbers(const QJsonValue &v, int count, double *out)
{
    if (!v.isArray() || v.toArray().size() != count)
        return false;
    const auto a = v.toArray();
    for (int i = 0; i < count; ++i) {
        if (!a[i].isDouble())
            return false;
        out[i] = a[i].toDouble();
    }
    return true;
}
} // namespace

void NibContext::readNamedColors(const QJsonObject &colors)
{
    // The reader gets *this as its context, so an entry may name a colour this loop has already
    // inserted.
    for (auto it = colors.begin(); it != colors.end(); ++it) {
        UIColor c;
        if (NibValue<UIColor>::read(it.value(), *this, c))
            namedColors.insert(it.key(), c);
    }
}

bool NibValue<UIColor>::read(const QJsonValue &v, const NibContext &context, UIColor &out)
{
    if (v.isString()) {
        const QString s = v.toString();
        if (s.startsWith('#')) {
            // Only "#RRGGBB" (7 chars) or "#RRGGBBAA" (9 chars) are accepted; a short form such as
            // "#FFF" fails instead of being expanded.
            if (s.size() != 7 && s.size() != 9)
                return false;
            out = UIColor::fromHexString(s);
            return true;
        }
        // The file's named colours are checked before the system names, so a file entry called
        // "red" takes the place of the system red.
        if (context.namedColors.contains(s)) {
            out = context.namedColors.value(s);
            return true;
        }
        static const QMap<QString, UIColor (*)()> system = {
            {"clear", &UIColor::clearColor}, {"black", &UIColor::blackColor},
            {"white", &UIColor::whiteColor}, {"red", &UIColor::redColor},
            {"gray", &UIColor::grayColor},   {"lightGray", &UIColor::lightGrayColor},
            {"darkGray", &UIColor::darkGrayColor},
        };
        // An unknown name gets the nullptr default, which sends it to the failure below.
        if (auto f = system.value(s, nullptr)) {
            out = f();
            return true;
        }
        return false;
    }
    if (!v.isObject())
        return false;
    const auto o = v.toObject();
    // Alpha defaults to 1 when "a" is missing or is not a number.
    const double a = o.value("a").toDouble(1.0);
    // When "white" is present it selects the grey form, even if r, g and b are also given.
    if (o.contains("white")) {
        out = UIColor::colorWithWhite(o.value("white").toDouble(), a);
        return true;
    }
    // Every one of r, g and b must be a number; if one is missing, the whole colour fails.
    if (!o.value("r").isDouble() || !o.value("g").isDouble() || !o.value("b").isDouble())
        return false;
    out = UIColor::colorWithRed(o.value("r").toDouble(), o.value("g").toDouble(),
                                o.value("b").toDouble(), a);
    return true;
}

bool NibValue<UIFont>::read(const QJsonValue &v, const NibContext &, UIFont &out)
{
    if (!v.isObject())
        return false;
    const auto o = v.toObject();
    // "system" takes precedence over "name" and "size". A missing "bold" reads as false, giving
    // the regular system font.
    if (o.value("system").isDouble()) {
        const double size = o.value("system").toDouble();
        out = o.value("bold").toBool() ? UIFont::boldSystemFontOfSize(size)
                                       : UIFont::systemFontOfSize(size);
        return true;
    }
    if (!o.value("name").isString() || !o.value("size").isDouble())
        return false;
    out = UIFont::fontWithName(o.value("name").toString(), o.value("size").toDouble());
    return true;
}

bool NibValue<UIImage::Ptr>::read(const QJsonValue &v, const NibContext &context,
                                  UIImage::Ptr &out)
{
    // JSON null clears the image and counts as success, so a file can remove an image on purpose.
    if (v.isNull()) {
        out = nullptr;
        return true;
    }
    if (!v.isString())
        return false;
    const QString name = v.toString();
    // A nib inside a resource bundle finds its images there first.
    if (context.bundlePath != QLatin1String(":/")) {
        for (const QString &candidate : {name + "@2x.png", name + ".png", name})
            if (auto image = UIImage::imageWithContentsOfFile(QDir(context.bundlePath).filePath(candidate)))
                return (out = image), true;
    }
    // Answers true whether or not imageNamed finds the asset, so a missing image sets null instead
    // of failing the read.
    out = UIImage::imageNamed(name);
    return true;
}

bool NibValue<CGRect>::read(const QJsonValue &v, const NibContext &, CGRect &out)
{
    double n[4];
    if (!numbers(v, 4, n))
        return false;
    // The four numbers are taken as x, y, width and height.
    out = CGRectMake(n[0], n[1], n[2], n[3]);
    return true;
}

bool NibValue<CGPoint>::read(const QJsonValue &v, const NibContext &, CGPoint &out)
{
    double n[2];
    if (!numbers(v, 2, n))
        return false;
    out = CGPointMake(n[0], n[1]);
    return true;
}

bool NibValue<CGSize>::read(const QJsonValue &v, const NibContext &, CGSize &out)
{
    double n[2];
    if (!numbers(v, 2, n))
        return false;
    out = CGSizeMake(n[0], n[1]);
    return true;
}

bool NibValue<UIEdgeInsets>::read(const QJsonValue &v, const NibContext &, UIEdgeInsets &out)
{
    double n[4];
    if (!numbers(v, 4, n))
        return false;
    // The four numbers are taken in the order top, left, bottom, right.
    out = UIEdgeInsetsMake(n[0], n[1], n[2], n[3]);
    return true;
}
