#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <string>
#include <string_view>

// Byte encodings whose byte order is the service's order, so the embedded store's native key
// order (and its secondary indexes) answer ordered queries by seeking.
namespace KeyCodec {

// Integer-like keys (tag 0x01 + 4 bytes) sort before text keys (tag 0x02 + UTF-8 + 0x00).
void appendKey(std::string &out, const QString &key);
// Reads one encoded key at pos and advances pos; false when the bytes are not one.
bool readKey(std::string_view in, size_t &pos, QString *key);

// Values in type order: null, false, true, numbers, texts (escaped UTF-8 + 0x00 0x00), objects.
void appendValue(std::string &out, const QJsonValue &value);
bool skipValue(std::string_view in, size_t &pos);

} // namespace KeyCodec
