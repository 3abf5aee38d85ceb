#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

// Binary property lists (the platform's "bplist00" format). Values are QVariants made of
// QString, integers (read back as qint64), double, bool, QByteArray, QVariantList and
// QVariantMap; anything else has no property-list form.
namespace PropertyList {

// The binary encoding of root, or none when some value in it has no property-list form.
std::optional<QByteArray> binaryData(const QVariant &root);

// The value held by a binary property list, or none when the bytes are not one (or hold a kind of
// value the app never stores, such as dates or UIDs).
std::optional<QVariant> fromBinaryData(const QByteArray &data);

} // namespace PropertyList
