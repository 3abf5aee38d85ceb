/*
 * Chooses a charset for page bytes in a fixed order: header, then <meta>, then byte-order mark,
 * then strict UTF-8, then Latin-1. cleanCharset normalises every name and rejects anything that is
 * not a short token. decodeAs sends UTF-8 and Latin-1 to Qt and every other name to iconv. The
 * strict decoders return none on any invalid sequence, which makes decode() move on to the next
 * rule.
 */
#include "platform/foundation/PageText.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// Example: ` "Windows-1256" ` becomes windows-1256, while "utf 8" (with a space) becomes empty.
QByteArray cleanCharset(QByteArray name)
{
    name = name.trimmed();
    // Quotes are stripped only when the same quote character opens and closes the name.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = name.mid(1, name.size() - 2);
    // Names are short tokens; anything else is not a charset and never reaches iconv.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9._:-]{1,40}$"));
    return token.match(QString::fromLatin1(name)).hasMatch() ? name.toLower() : QByteArray();
}

// Converts with the C library's converters (they know the Windows and ISO code pages, which Qt's
// own decoder does not); strict: an invalid sequence fails the whole conversion.
std::optional<QString> iconvDecode(const QByteArray &bytes, const QByteArray &charset)
{
    iconv_t cd = iconv_open("UTF-16LE", charset.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Starts with one UTF-16 unit per input byte plus slack. Single-byte charsets fit in this, and
    // E2BIG doubles it.
    std::vector<char16_t> out(static_cast<size_t>(bytes.size()) + 8);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    size_t written = 0;
    bool ok = true;
    while (inLeft > 0) {
        char *dst = reinterpret_cast<char *>(out.data() + written);
        size_t outLeft = (out.size() - written) * sizeof(char16_t);
        const size_t before = outLeft;
        const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
        // iconv advances its pointers even when it returns an error, so the units written so far
        // are counted before the result is checked.
        written += (before - outLeft) / sizeof(char16_t);
        if (r != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG) {
            // After the resize, the loop resumes where iconv stopped, because in and inLeft have
            // already advanced.
            out.resize(out.size() * 2);
            continue;
        }
        ok = false; // EILSEQ or EINVAL: not text in this charset
        break;
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(out.data()), static_cast<qsizetype>(written));
}

std::optional<QString> strictQtDecode(const QByteArray &bytes, QStringConverter::Encoding encoding)
{
    // hasError() reports any invalid sequence, which is what makes each Qt decode strict.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

namespace PageText {

QByteArray charsetOfContentType(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        // The size test requires a value after "charset=", and the key is matched in any case:
        // "text/html; Charset=UTF-8" gives utf-8.
        if (p.size() > 8 && p.left(8).toLower() == "charset=")
            return cleanCharset(p.mid(8));
    }
    return {};
}

QByteArray charsetOfMeta(const QByteArray &bytes)
{
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression charset(
        QStringLiteral("charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9._:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Reading as Latin-1 maps each byte to one character, so the ASCII tag text is found in any
    // ASCII-compatible encoding. The first tag with a charset wins, whether it is written <meta
    // charset> or http-equiv content="...; charset=...".
    const QString head = QString::fromLatin1(bytes.left(4096));
    auto it = meta.globalMatch(head);
    while (it.hasNext()) {
        const auto m = charset.match(it.next().captured(0));
        if (m.hasMatch())
            return cleanCharset(m.captured(1).toLatin1());
    }
    return {};
}

std::optional<QString> decodeAs(const QByteArray &bytes, const QByteArray &charset)
{
    const QByteArray name = cleanCharset(charset);
    if (name.isEmpty())
        return std::nullopt;
    if (name == "utf-8" || name == "utf8") {
        // The UTF-8 BOM is skipped so that it does not become U+FEFF at the start of the text.
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        return strictQtDecode(body, QStringConverter::Utf8);
    }
    if (name == "iso-8859-1" || name == "latin1")
        return QString::fromLatin1(bytes);
    return iconvDecode(bytes, name);
}

QString decode(const QByteArray &bytes, const QByteArray &contentTypeHeader)
{
    // A rule returns only when decoding succeeds: a header that says utf-8 over invalid bytes
    // falls through to the <meta> rule.
    if (const QByteArray declared = charsetOfContentType(contentTypeHeader); !declared.isEmpty())
        if (auto text = decodeAs(bytes, declared))
            return *text;
    if (const QByteArray declared = charsetOfMeta(bytes); !declared.isEmpty())
        if (auto text = decodeAs(bytes, declared))
            return *text;
    // Declared charsets are tried before any byte-order mark, so a declaration wins over a mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        if (auto text = strictQtDecode(bytes.mid(3), QStringConverter::Utf8))
            return *text;
    if (bytes.startsWith("\xFF\xFE"))
        if (auto text = strictQtDecode(bytes.mid(2), QStringConverter::Utf16LE))
            return *text;
    if (bytes.startsWith("\xFE\xFF"))
        if (auto text = strictQtDecode(bytes.mid(2), QStringConverter::Utf16BE))
            return *text;
    // Plain ASCII passes here.
    if (auto text = strictQtDecode(bytes, QStringConverter::Utf8))
        return *text;
    // Latin-1 maps every byte, so this last rule cannot fail.
    return QString::fromLatin1(bytes);
}

} // namespace PageText
