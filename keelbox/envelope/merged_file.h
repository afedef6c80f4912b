#pragma once
// The documents of a merged send file, read over its bytes for the compression step: each an
// envelope header line and the body its length announces.

#include <string_view>
#include <vector>

namespace keelbox::envelope {

struct MergedDocument {
    std::string_view header;  // with its line end
    std::string_view body;
};

struct MergedDocuments {
    enum class Fault {
        None,
        BadHeader,  // no "<<NEHEAD>>" line or no readable body length
        ShortBody,  // the file ends before the body the header announces
    };

    std::vector<MergedDocument> documents;  // the whole documents before any fault
    Fault fault = Fault::None;
    MergedDocument broken;  // at a fault: its header, and for ShortBody what is left
};

// Views into merged, which must outlive the result.
MergedDocuments ReadMergedDocuments(std::string_view merged);

}  // namespace keelbox::envelope
