#pragma once

#include "model/MovieModel.h"
#include "platform/foundation/PropertyListDocument.h"

#include <cstdint>
#include <memory>
#include <vector>

// Reads encoded MovieModels straight out of a property list, without QVariants. Strict: a
// record is a dictionary holding every key of the encoded form with its exact type (a text; a
// list of texts under "lnks"; a list of lists of texts under "epis"). Other keys are ignored and
// a key given twice counts with its last value. Each key object of the document is matched to
// its field once, so a long list costs no text comparisons per record.
class MovieModelDecoder {
public:
    explicit MovieModelDecoder(const PropertyList::Document &document);

    // The record, or null when the object is not one.
    std::shared_ptr<MovieModel> decode(PropertyList::Document::Ref record);

private:
    int field(PropertyList::Document::Ref key);
    bool textList(PropertyList::Document::Ref list, QStringList &out) const;

    const PropertyList::Document &doc_;
    std::vector<int8_t> fields_; // by object: the field a key names, -1 none, -2 not matched yet
};
