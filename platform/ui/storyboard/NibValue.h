#pragma once

#include "platform/ui/core/Geometry.h"
#include "platform/ui/core/UIColor.h"
#include "platform/ui/core/UIFont.h"
#include "platform/ui/core/UIGraphics.h"
#include "platform/ui/core/UIImage.h"
#include "platform/ui/core/UIView.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>
#include <string>
#include <type_traits>

// What a value in a storyboard file may refer to: the file's named colours and the bundle the
// file came from (for images).
struct NibContext {
    QMap<QString, UIColor> namedColors;
    QString bundlePath = QStringLiteral(":/");

    // The file's "colors" table: name -> colour (entries that are not colours are skipped).
    void readNamedColors(const QJsonObject &colors);
};

// Reading one value of a key-value setting from the file. Each read answers false (and leaves the
// value alone) when the file's value does not fit, so a broken file never sets garbage.
template <class T, class Enable = void> struct NibValue {
    static bool read(const QJsonValue &, const NibContext &, T &) { return false; }
};

template <> struct NibValue<QString> {
    static bool read(const QJsonValue &v, const NibContext &, QString &out)
    {
        if (!v.isString())
            return false;
        out = v.toString();
        return true;
    }
};
template <> struct NibValue<std::string> {
    static bool read(const QJsonValue &v, const NibContext &, std::string &out)
    {
        if (!v.isString())
            return false;
        out = v.toString().toStdString();
        return true;
    }
};
template <> struct NibValue<bool> {
    static bool read(const QJsonValue &v, const NibContext &, bool &out)
    {
        if (!v.isBool())
            return false;
        out = v.toBool();
        return true;
    }
};
template <class T>
struct NibValue<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static bool read(const QJsonValue &v, const NibContext &, T &out)
    {
        if (!v.isDouble())
            return false;
        out = static_cast<T>(v.toDouble());
        return true;
    }
};

// Enumerations without a name table take their raw number.
template <class T> struct NibEnumNames {
    static constexpr const char *const *names = nullptr;
    static constexpr int count = 0;
};
template <class T> struct NibValue<T, std::enable_if_t<std::is_enum_v<T>>> {
    static bool read(const QJsonValue &v, const NibContext &, T &out)
    {
        if (v.isDouble()) {
            out = static_cast<T>(v.toInt());
            return true;
        }
        if (v.isString() && NibEnumNames<T>::names) {
            for (int i = 0; i < NibEnumNames<T>::count; ++i)
                if (v.toString() == QLatin1String(NibEnumNames<T>::names[i])) {
                    out = static_cast<T>(i);
                    return true;
                }
        }
        return false;
    }
};
#define MIRVO_NIB_ENUM_NAMES(Enum, ...)                                                           \
    template <> struct NibEnumNames<Enum> {                                                       \
        static constexpr const char *const list[] = {__VA_ARGS__};                                \
        static constexpr const char *const *names = list;                                         \
        static constexpr int count = int(sizeof(list) / sizeof(list[0]));                         \
    };
MIRVO_NIB_ENUM_NAMES(NSTextAlignment, "left", "center", "right", "justified", "natural")
MIRVO_NIB_ENUM_NAMES(UIViewContentMode, "scaleToFill", "scaleAspectFit", "scaleAspectFill",
                     "redraw", "center", "top", "bottom", "left", "right", "topLeft", "topRight",
                     "bottomLeft", "bottomRight")
MIRVO_NIB_ENUM_NAMES(NSLineBreakMode, "wordWrap", "charWrap", "clip", "headTruncation",
                     "tailTruncation", "middleTruncation")

// Colours: "#RRGGBB", "#RRGGBBAA", a named colour of the file, or {"r","g","b","a"} (0...1) /
// {"white","a"}.
template <> struct NibValue<UIColor> {
    static bool read(const QJsonValue &v, const NibContext &context, UIColor &out);
};
template <class T> struct NibValue<std::optional<T>> {
    static bool read(const QJsonValue &v, const NibContext &context, std::optional<T> &out)
    {
        if (v.isNull()) {
            out.reset();
            return true;
        }
        T value{};
        if (!NibValue<T>::read(v, context, value))
            return false;
        out = value;
        return true;
    }
};
// Fonts: {"name": "Droid Arabic Kufi", "size": 17} or {"system": 15, "bold": true}.
template <> struct NibValue<UIFont> {
    static bool read(const QJsonValue &v, const NibContext &context, UIFont &out);
};
// Images by asset name ("icon"); null when the asset is missing.
template <> struct NibValue<UIImage::Ptr> {
    static bool read(const QJsonValue &v, const NibContext &context, UIImage::Ptr &out);
};
// Geometry: [x, y, w, h], [x, y], [w, h], [top, left, bottom, right].
template <> struct NibValue<CGRect> {
    static bool read(const QJsonValue &v, const NibContext &context, CGRect &out);
};
template <> struct NibValue<CGPoint> {
    static bool read(const QJsonValue &v, const NibContext &context, CGPoint &out);
};
template <> struct NibValue<CGSize> {
    static bool read(const QJsonValue &v, const NibContext &context, CGSize &out);
};
template <> struct NibValue<UIEdgeInsets> {
    static bool read(const QJsonValue &v, const NibContext &context, UIEdgeInsets &out);
};
