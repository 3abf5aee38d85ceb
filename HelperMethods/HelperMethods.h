#pragma once

#include "HelperMethods/Shuffle.h"
#include "platform/foundation/NSURL.h"

#include <QString>

#include <optional>

class NSError;

// The numeric address of the Wi-Fi interface, or none. The interface is the setting
// "wifiInterface" when it names one, else "en0" where that exists, else the machine's wireless
// interface. When the interface has several addresses, the last one the system lists wins.
std::optional<QString> getWiFiAddress();
// The same interface's address as the host part of a URL that other machines can use: its IPv4
// address when it has one, else a global IPv6 address in brackets ("[2001:db8::1]"); none when it
// has neither (a link-local IPv6 address needs the interface's zone, which means nothing to
// another machine).
std::optional<QString> getWiFiURLHost();

// A file's size as a short text in bytes, KB, MB or GB, or none (with the console line
// "File size error: ..." when the file cannot be asked).
std::optional<QString> fileSize(const QString &fromPath);
// The text for a size in bytes.
QString fileSizeText(unsigned long long size);

// Copies the bundle resource `resource` (its full file name) into the documents folder as `name`,
// once: an existing copy is kept as it is and only printed. Returns the copy's file URL, or none
// with *error on a failed read or write.
std::optional<NSURL> copyFileToDocumentsFolder(const QString &name, const QString &resource,
                                               NSError *error = nullptr);

// Plays a video on the TV picked in the device picker, if one is picked (a local file as the cast
// file server's URL, see CastMedia.h).
void castVideo(const QString &url, const QString &title);
// The console form of a casting failure's optional error: "Optional(<error>)" or "nil".
QString optionalErrorDescription(const std::optional<NSError> &error);
