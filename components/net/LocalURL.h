#pragma once

#include <QString>

// The one local folder the app opens files from: the bundled sample, copied into the app home
// (AppHome::path() + "/Sample").
QString sampleFolder();

// Whether the app may open url. File URLs are honoured only inside the sample folder, so a
// catalogue record, a page or a playlist cannot make the app read other local files; other local
// forms (no scheme, qrc:) are refused; network URLs are allowed.
bool isAllowedLocalURL(const QString &url);
