/*
 * Splits a merged send file into documents: each "<<NEHEAD>>" header line gives a body length, the
 * body is that many bytes, and the walk stops at the first fault, keeping the documents read
 * before it.
 */
#include "keelbox/envelope/merged_file.h"

#include "keelbox/envelope/envelope_header.h"
#include "keelbox/frame/file_io.h"

namespace keelbox::envelope {

MergedDocuments ReadMergedDocuments(std::string_view merged) {
    MergedDocuments out;
    std::size_t position = 0;
    while (position < merged.size()) {
        MergedDocument document;
        document.header = LineAt(merged, position, kMaxHeaderLine);
        position += document.header.size();
        std::optional<std::uint64_t> length = BodyLength(document.header);
        if (!StartsWithNoCase(document.header, kNeHead) || !length) {
            out.fault = MergedDocuments::Fault::BadHeader;
            out.broken = document;
            return out;
        }
        const std::size_t left = merged.size() - position;
        // The body is clipped to what is left, so at a ShortBody fault broken holds the remainder:
        // a length of 100 with 40 bytes left gives a 40-byte body.
        document.body = merged.substr(position, *length < left ? *length : left);
        position += document.body.size();
        if (*length > left) {
            out.fault = MergedDocuments::Fault::ShortBody;
            out.broken = document;
            return out;
        }
        out.documents.push_back(document);
    }
    return out;
}

}  // namespace keelbox::envelope
