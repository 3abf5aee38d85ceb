#pragma once

#include <QByteArray>
#include <QVariant>

#include <cstdint>
#include <optional>

// Binary property lists (the platform's "bplist00" format). Values are QVariants made of
// QString, integers (read back as qint64), double, bool, QByteArray, QVariantList and
// QVariantMap; anything else has no property-list form.
namespace PropertyList {

// Bounds on what decodes: nesting below the root, and the size of the value once every shared
// reference in the file is expanded, in nodes and in bytes (texts count two bytes a character,
// every node a little more).
constexpr int kMaxDepth = 64;
constexpr uint64_t kMaxNodes = 2'000'000;
constexpr uint64_t kMaxDecodedBytes = 64ull * 1024 * 1024;

// The binary encoding of root, or none when some value in it has no property-list form, or a
// text in it would not read back exactly (a NUL, an unpaired surrogate).
std::optional<QByteArray> binaryData(const QVariant &root);

// The value held by a binary property list, or none when the bytes are not one, exceed the bounds
// above, or hold a kind of value the app never stores (dates, UIDs, nulls) or a text that could
// not be written back exactly. Linear in the size of the bytes.
std::optional<QVariant> fromBinaryData(const QByteArray &data);

// A text that survives encoding unchanged: no NUL, every surrogate paired.
bool isWritableText(const QString &text);

} // namespace PropertyList
