#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QByteArray>
#include <QString>

// Reading what a renderer sends (descriptions, SOAP replies): outside input, so documents are
// parsed without network access and refused when they carry a document type (entity expansion).
namespace CastXml {

// An element with this local name (namespace prefixes are not compared).
bool named(const xmlNode *node, const char *name);
// The first child element with this local name, or null.
xmlNode *child(const xmlNode *node, const char *name);
// The first element child, or null.
xmlNode *firstElement(const xmlNode *node);
// The element's own text (its text and CDATA children; entity references are not followed).
QString text(const xmlNode *node);
QString childText(const xmlNode *node, const char *name);

// The parsed document (the caller frees it with xmlFreeDoc), or null with the reason ("is not
// well-formed XML", "carries a document type").
xmlDoc *read(const QByteArray &bytes, const QByteArray &url, QString *why);

} // namespace CastXml
