/*
 * Small libxml2 helpers for walking renderer XML: element matching by local name, direct-child
 * lookup, direct text, and a parse that refuses documents with a DTD.
 */
#include "CastXml.h"

namespace CastXml {

bool named(const xmlNode *node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

xmlNode *child(const xmlNode *node, const char *name)
{
    // Only direct children are searched, and the first match wins; a null node gives null.
    for (xmlNode *c = node ? node->children : nullptr; c; c = c->next)
        if (named(c, name))
            return c;
    return nullptr;
}

xmlNode *firstElement(const xmlNode *node)
{
    for (xmlNode *c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return c;
    return nullptr;
}

QString text(const xmlNode *node)
{
    QByteArray bytes;
    // Only direct text children count, so <a> x <b>y</b> z </a> gives "x  z": the nested element's
    // text is left out.
    for (xmlNode *c = node ? node->children : nullptr; c; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            bytes += reinterpret_cast<const char *>(c->content);
    return QString::fromUtf8(bytes).trimmed();
}

QString childText(const xmlNode *node, const char *name)
{
    return text(child(node, name));
}

xmlDoc *read(const QByteArray &bytes, const QByteArray &url, QString *why)
{
    xmlDoc *doc = xmlReadMemory(bytes.constData(), int(bytes.size()), url.constData(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        if (why)
            *why = QStringLiteral("is not well-formed XML");
        return nullptr;
    }
    // An inline or external DTD is refused after the parse, and the document is freed, so the
    // caller owns nothing on failure.
    if (doc->intSubset || doc->extSubset) {
        xmlFreeDoc(doc);
        if (why)
            *why = QStringLiteral("carries a document type");
        return nullptr;
    }
    return doc;
}

} // namespace CastXml
