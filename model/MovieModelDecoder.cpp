/*
 * Decodes MovieModel dictionaries by walking a PropertyList::Document's objects directly. The
 * decoder caches, per key object, which of the thirteen fields that key names, so each key
 * object's text is compared at most once. decode keeps the last value per field, requires all
 * thirteen, then checks types: eleven texts, a text list for lnks and a list of text lists for
 * epis.
 */
#include "model/MovieModelDecoder.h"

#include <algorithm>
#include <array>

namespace {

using Document = PropertyList::Document;
using Kind = Document::Kind;

// One text field: its coding key and the MovieModel member it fills, so decode can assign through
// a pointer to member.
struct TextField {
    const QString &name;
    QString MovieModel::*member;
};

// The eleven text fields, then the two lists.
constexpr int kTextFields = 11, kLinks = kTextFields, kEpisodes = kTextFields + 1, kFields = kTextFields + 2;

// Positions here are the field numbers field() returns, 0 to 10; the static array is built once.
const std::array<TextField, kTextFields> &textFields()
{
    using K = MovieModel::CodingKeys;
    static const std::array<TextField, kTextFields> fields = {{
        {K::title, &MovieModel::title}, {K::image, &MovieModel::image}, {K::desc, &MovieModel::desc},
        {K::rate, &MovieModel::rate},   {K::trail, &MovieModel::trail}, {K::type, &MovieModel::type},
        {K::year, &MovieModel::year},   {K::lang, &MovieModel::lang},   {K::tag, &MovieModel::tag},
        {K::key, &MovieModel::key},     {K::model, &MovieModel::model},
    }};
    return fields;
}

} // namespace

// One slot per object of the document, all -2 until field() first meets that object as a key.
MovieModelDecoder::MovieModelDecoder(const Document &document)
    : doc_(document), fields_(document.objectCount(), int8_t(-2))
{
}

// A key whose text is "epis" is cached as 12 (kEpisodes), "title" as 0 and an unknown name as -1;
// the Ref must be below the document's object count.
int MovieModelDecoder::field(Document::Ref key)
{
    int8_t &known = fields_[key];
    if (known == -2) {
        const QString &name = doc_.text(key);
        known = -1;
        for (int f = 0; f < kTextFields && known < 0; ++f)
            if (name == textFields()[size_t(f)].name)
                known = int8_t(f);
        if (name == MovieModel::CodingKeys::lnks)
            known = kLinks;
        else if (name == MovieModel::CodingKeys::epis)
            known = kEpisodes;
    }
    return known;
}

bool MovieModelDecoder::textList(Document::Ref list, QStringList &out) const
{
    if (doc_.kind(list) != Kind::array)
        return false;
    const uint32_t n = doc_.count(list);
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const Document::Ref item = doc_.element(list, i);
        if (doc_.kind(item) != Kind::text)
            return false;
        out.append(doc_.text(item));
    }
    return true;
}

std::shared_ptr<MovieModel> MovieModelDecoder::decode(Document::Ref record)
{
    if (doc_.kind(record) != Kind::dictionary)
        return nullptr;
    std::array<Document::Ref, kFields> values;
    std::array<bool, kFields> found{};
    // A key given twice overwrites the earlier value, so the last one wins.
    for (uint32_t i = 0; i < doc_.count(record); ++i) {
        const int f = field(doc_.key(record, i));
        if (f >= 0) {
            values[size_t(f)] = doc_.value(record, i);
            found[size_t(f)] = true;
        }
    }
    // All thirteen must be present; values holds no Ref for a field not found, so this check comes
    // before any of them is read.
    if (std::find(found.begin(), found.end(), false) != found.end())
        return nullptr;

    auto movie = std::make_shared<MovieModel>();
    for (int f = 0; f < kTextFields; ++f) {
        const Document::Ref value = values[size_t(f)];
        if (doc_.kind(value) != Kind::text)
            return nullptr;
        // Copied, then moved in: both inline, where copy assignment is a call into Qt.
        movie.get()->*textFields()[size_t(f)].member = QString(doc_.text(value));
    }
    // epis must be an array before its count is taken; each element must itself be a text list, or
    // the whole record is null.
    if (!textList(values[kLinks], movie->lnks) || doc_.kind(values[kEpisodes]) != Kind::array)
        return nullptr;
    const Document::Ref episodes = values[kEpisodes];
    movie->epis.reserve(doc_.count(episodes));
    for (uint32_t i = 0; i < doc_.count(episodes); ++i) {
        QStringList links;
        if (!textList(doc_.element(episodes, i), links))
            return nullptr;
        movie->epis.append(std::move(links));
    }
    return movie;
}
