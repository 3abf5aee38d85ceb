#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

// A span of text in UTF-16 code units, as QString indexes it.
struct NSRange {
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const NSRange &, const NSRange &) = default;
};

// Finds the links in a text, as the phone's data detector for links does: "http://", "https://"
// and "file://" URLs and bare "www." hosts, in the order they stand in the text. A link ends at
// white space, a quote, an angle bracket or a character no URL holds; trailing sentence
// punctuation and a closing bracket the link did not open are not part of it. Links inside HTML
// attributes and script strings count like any other. Linear in the text's length, whatever it
// holds (pages come from anyone).
namespace LinkDetector {

std::vector<NSRange> matches(const QString &text);
// The same, each as its text.
QStringList matchedTexts(const QString &text);

// Hands each link to visit in text order until visit returns false. A scan of a large text takes
// a while: setting *stop (from any thread) ends it within a few thousand characters. Returns false
// when it was stopped that way.
bool enumerate(const QString &text, const std::function<bool(NSRange)> &visit,
               const std::atomic<bool> *stop = nullptr);

} // namespace LinkDetector
