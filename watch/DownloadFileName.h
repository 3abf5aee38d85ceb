#pragma once

#include <QString>

// A file name made from a title that is safe to create inside the download folder: path
// separators, control characters and leading dots or blanks are gone, and the name fits the file
// system's 255-byte limit (cut at a character boundary, the extension kept). Letters of every
// script stay as they are. An empty result becomes "video".
QString safeFileName(const QString &stem, const QString &extension);
