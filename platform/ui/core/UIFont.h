#pragma once

#include "Geometry.h"

#include <QFont>
#include <QString>

// A font by name and size. "Droid Arabic Kufi" resolves to Noto Kufi Arabic; a name this machine
// does not have falls back to the system font of the same size and keeps the asked name, so the
// font can be made again from its name.
class UIFont {
public:
    UIFont();

    static UIFont fontWithName(const QString &name, CGFloat size);
    static UIFont systemFontOfSize(CGFloat size);
    static UIFont boldSystemFontOfSize(CGFloat size);

    UIFont fontWithSize(CGFloat size) const { return fontWithName(name_, size); }
    const QString &fontName() const { return name_; }
    QString familyName() const;
    CGFloat pointSize() const { return size_; }
    CGFloat lineHeight() const;
    CGFloat ascender() const;
    CGFloat descender() const;

    // The Qt font at one pixel per point (the painter scales).
    const QFont &qFont() const { return font_; }

    bool operator==(const UIFont &o) const { return name_ == o.name_ && size_ == o.size_; }

private:
    UIFont(const QString &name, CGFloat size, const QFont &font)
        : name_(name), size_(size), font_(font) {}
    QString name_;
    CGFloat size_ = 17;
    QFont font_;
};
