#pragma once

#include "platform/foundation/PropertyList.h"

#include <QString>
#include <QtEndian>

#include <cstdint>
#include <optional>
#include <vector>

namespace PropertyList {

// A binary property list read in place. open() checks everything reachable from the top object
// once, against every rule and bound of fromBinaryData (which is built on it); afterwards values
// are read straight from the bytes, so a caller can decode into its own types without going
// through QVariants. Objects are named by number; every number a document hands out is valid
// and reachable, and the accessors' indexes must be below count(). The document shares the
// bytes it was opened on (raw data must outlive it).
class Document {
public:
    using Ref = uint32_t;
    enum class Kind : uint8_t { boolean, integer, real, data, text, array, dictionary };

    static std::optional<Document> open(const QByteArray &bytes);

    Ref top() const { return top_; }
    Ref objectCount() const { return Ref(objects_.size()); }
    Kind kind(Ref object) const { return objects_[object].kind; }

    // Elements of an array (a set reads as one) or entries of a dictionary.
    uint32_t count(Ref container) const { return uint32_t(objects_[container].length); }
    Ref element(Ref array, uint32_t i) const { return ref(objects_[array].at, i); }
    Ref key(Ref dictionary, uint32_t i) const { return element(dictionary, i); } // always a text
    Ref value(Ref dictionary, uint32_t i) const { return ref(objects_[dictionary].at, count(dictionary) + i); }

    // Texts are decoded once, during open(); copies share their characters.
    const QString &text(Ref text) const { return texts_[text]; }
    bool boolean(Ref object) const { return objects_[object].length != 0; }
    qint64 integer(Ref object) const;
    double real(Ref object) const;
    QByteArray data(Ref object) const;

private:
    enum class State : uint8_t { unseen, open, done };
    struct Object {
        uint64_t at = 0;     // first byte after the marker and its length
        uint64_t length = 0; // elements, entries, bytes or characters; a number's width; a boolean's value
        uint64_t bytes = 0;  // bytes and nodes: once every shared reference below is expanded
        uint32_t nodes = 0;
        Kind kind = Kind::boolean;
        State state = State::unseen;
        bool located = false;
    };

    explicit Document(const QByteArray &bytes);
    const uint8_t *d() const { return reinterpret_cast<const uint8_t *>(bytes_.constData()); }
    static uint64_t bigEndian(const uint8_t *p, unsigned width)
    {
        // References and offsets are one to four bytes wide in practice (libplist writes three
        // for more than 65,535 objects or bytes): read those whole.
        switch (width) {
        case 1:
            return p[0];
        case 2:
            return qFromBigEndian<quint16>(p);
        case 3:
            return uint64_t(p[0]) << 16 | uint64_t(p[1]) << 8 | p[2];
        case 4:
            return qFromBigEndian<quint32>(p);
        case 8:
            return qFromBigEndian<quint64>(p);
        default: {
            uint64_t v = 0;
            for (unsigned i = 0; i < width; ++i)
                v = (v << 8) | p[i];
            return v;
        }
        }
    }
    Ref ref(uint64_t at, uint64_t i) const { return Ref(bigEndian(d() + at + i * refSize_, refSize_)); }
    bool readTrailer();
    bool length(uint8_t nibble, uint64_t &at, uint64_t &out) const;
    bool fits(uint64_t at, uint64_t count, uint64_t width) const;
    bool locate(uint64_t index);
    bool visit(uint64_t index, int depth);
    bool visitContainer(Object &self, int depth);

    QByteArray bytes_;
    uint64_t size_ = 0, count_ = 0, table_ = 0;
    unsigned offsetSize_ = 0, refSize_ = 0;
    Ref top_ = 0;
    std::vector<Object> objects_;
    std::vector<QString> texts_;
};

} // namespace PropertyList
