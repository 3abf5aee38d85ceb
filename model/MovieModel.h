#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class QJsonValue;

// One film or series. Shared by reference: the screen that lists a title and the detail screen
// hold the same instance, so a change made by one is seen by the other.
class MovieModel final {
public:
    // The keys of the encoded form, one per field, spelled as the field.
    struct CodingKeys {
        static inline const QString title = QStringLiteral("title");
        static inline const QString image = QStringLiteral("image");
        static inline const QString desc = QStringLiteral("desc");
        static inline const QString rate = QStringLiteral("rate");
        static inline const QString trail = QStringLiteral("trail");
        static inline const QString lnks = QStringLiteral("lnks");
        static inline const QString type = QStringLiteral("type");
        static inline const QString year = QStringLiteral("year");
        static inline const QString lang = QStringLiteral("lang");
        static inline const QString tag = QStringLiteral("tag");
        static inline const QString key = QStringLiteral("key");
        static inline const QString model = QStringLiteral("model");
        static inline const QString epis = QStringLiteral("epis");
    };

    MovieModel() = default;
    MovieModel(QString title, QString image, QString desc, QString rate, QString trail,
               QStringList lnks, QString type, QString year, QString lang, QString tag,
               QString key, QString model, QList<QStringList> epis);

    // A new record from a database value, or null when the value is not a movie record (a
    // required key missing, a value of another type, a film without links): the caller skips it.
    static std::shared_ptr<MovieModel> fromRecord(const QJsonValue &value, const QString &key);

    // The encoded form: a dictionary with all thirteen keys, empty values included. It is read
    // back by MovieModelDecoder.
    QVariantMap encoded() const;

    QString title;
    QString image;
    QString desc;
    QString rate;
    QString trail;
    QStringList lnks;
    QString type;
    QString year;
    QString lang;
    QString tag;
    QString key;
    QString model;
    QList<QStringList> epis;
};

using MovieList = std::vector<std::shared_ptr<MovieModel>>;

// Cuts at every ",", keeping empty pieces and trimming nothing ("" gives one empty piece).
QStringList splitAtCommas(const QString &text);
