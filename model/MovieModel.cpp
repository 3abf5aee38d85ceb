/*
 * Builds MovieModels from database JSON records and turns them into the dictionary form stored
 * with favourites. fromRecord checks each field's type before handing back a model, so any
 * mismatch gives null rather than a half-filled model. It uses splitAtCommas to cut link texts
 * into lists. encoded writes all thirteen fields under their CodingKeys, the form
 * MovieModelDecoder reads back.
 */
#include "model/MovieModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

MovieModel::MovieModel(QString title_, QString image_, QString desc_, QString rate_,
                       QString trail_, QStringList lnks_, QString type_, QString year_,
                       QString lang_, QString tag_, QString key_, QString model_,
                       QList<QStringList> epis_)
    : title(std::move(title_)), image(std::move(image_)), desc(std::move(desc_)),
      rate(std::move(rate_)), trail(std::move(trail_)), lnks(std::move(lnks_)),
      type(std::move(type_)), year(std::move(year_)), lang(std::move(lang_)),
      tag(std::move(tag_)), key(std::move(key_)), model(std::move(model_)),
      epis(std::move(epis_))
{
}

// Used for a film's link text and for each episode's: "a,,b" gives three pieces, the middle one
// empty.
QStringList splitAtCommas(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

namespace {

// A missing key and a present one holding anything but a string (null, a number) both fail, and
// out is left untouched then.
bool readText(const QJsonObject &record, const char *name, QString &out)
{
    const QJsonValue v = record.value(QLatin1String(name));
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

// A key that may be missing: absent gives the fallback, present must be text.
bool readOptionalText(const QJsonObject &record, const char *name, const QString &fallback,
                      QString &out)
{
    // Only absence takes the fallback: a key present with null or a number still fails through
    // readText.
    if (!record.contains(QLatin1String(name))) {
        out = fallback;
        return true;
    }
    return readText(record, name, out);
}

} // namespace

std::shared_ptr<MovieModel> MovieModel::fromRecord(const QJsonValue &value, const QString &key)
{
    if (!value.isObject())
        return nullptr;
    const QJsonObject record = value.toObject();
    auto movie = std::make_shared<MovieModel>();
    // tag defaults to empty and model to "movie", so a record without "model" is read as a film.
    if (!readOptionalText(record, "tag", QString(), movie->tag)
        || !readOptionalText(record, "model", QStringLiteral("movie"), movie->model))
        return nullptr;

    const QJsonValue links = record.value(QLatin1String("lnks"));
    if (!links.isArray())
        return nullptr;
    QStringList elements;
    for (const QJsonValue &element : links.toArray()) {
        if (!element.isString())
            return nullptr;
        elements.append(element.toString());
    }
    // For a film only the first element counts: ["a,b", "c"] gives lnks a, b and "c" is dropped.
    // Any other model keeps every element: the same array gives epis [[a, b], [c]], and an empty
    // array gives a series with no episodes.
    if (movie->model == QLatin1String("movie")) {
        // A film's links all sit, comma-separated, in the first element; a film without one
        // cannot be watched and is not listed.
        if (elements.isEmpty())
            return nullptr;
        movie->lnks = splitAtCommas(elements.first());
    } else {
        for (const QString &episode : elements)
            movie->epis.append(splitAtCommas(episode));
    }

    // The record's "poster" fills image, which encoded writes under "image"; any of these eight
    // keys missing or not a string rejects the record.
    if (!readText(record, "title", movie->title) || !readText(record, "poster", movie->image)
        || !readText(record, "desc", movie->desc) || !readText(record, "rate", movie->rate)
        || !readText(record, "trail", movie->trail) || !readText(record, "type", movie->type)
        || !readText(record, "year", movie->year) || !readText(record, "lang", movie->lang))
        return nullptr;
    movie->key = key;
    return movie;
}

// Each list becomes a QStringList QVariant and epis a list of them, the shape the decoder's
// textList accepts; empty values are written too.
QVariantMap MovieModel::encoded() const
{
    QVariantList episodes;
    for (const QStringList &episode : epis)
        episodes.append(QVariant(episode));
    return {{CodingKeys::title, title}, {CodingKeys::image, image}, {CodingKeys::desc, desc},
            {CodingKeys::rate, rate},   {CodingKeys::trail, trail}, {CodingKeys::lnks, QVariant(lnks)},
            {CodingKeys::type, type},   {CodingKeys::year, year},   {CodingKeys::lang, lang},
            {CodingKeys::tag, tag},     {CodingKeys::key, key},     {CodingKeys::model, model},
            {CodingKeys::epis, QVariant(episodes)}};
}
