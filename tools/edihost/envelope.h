#pragma once
// Envelope headers: the one-line "<<NEHEAD>>" header in front of every document, the splitting
// of an uploaded send file into its documents and the batch a receive hands out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace edihost {

struct EnvelopeHeader {
    char form = 'N';           // 'N' text, 'B' binary, 'C' compressed (upper case)
    std::uint64_t length = 0;  // body length; for 'C' the length after decompression
    std::uint64_t stored = 0;  // bytes that follow the header line
    std::string sender;        // blanks removed
    std::string document;      // blanks removed
    std::vector<std::string> receivers;
    std::size_t line_size = 0;  // header line with its CR LF
};

// An ID that may name a mailbox: 1 to 10 letters, digits, '_' or '-'.
bool IsValidId(std::string_view id);
// A document name that may become a file name on the client: 1 to 6 letters, digits, '_', '-'.
bool IsValidDocumentName(std::string_view name);

// Reads the header line at the start of `data` ("<<NEHEAD>>" or "<<SMHEAD>>", case ignored).
// On refusal says why in `error` (UTF-8).
std::optional<EnvelopeHeader> ParseHeader(std::string_view data, std::string* error);

// The header line for a document of the given form and lengths; `stored` is written only for
// form 'C'.
std::string FormatHeader(char form, std::uint64_t length, std::uint64_t stored,
                         std::string_view sender, std::string_view document,
                         const std::vector<std::string>& receivers);

struct UploadedDocument {
    EnvelopeHeader header;
    char form = 'N';  // 'N' or 'B': the form before compression ('C' arrives as 'N')
    bool compressed = false;
    std::string body;  // decompressed
};

struct SplitResult {
    std::vector<UploadedDocument> documents;
    std::string error;  // UTF-8; set when the upload is refused as a whole
};

// Splits a decrypted send file into its documents. Every header must be sound, every body must
// be present, a compressed body must inflate to the length its header states and the sender must
// be `sender` (first seven characters, case ignored, as the client's check compares). Any fault
// refuses the whole upload, so no document is half delivered.
SplitResult SplitUpload(std::string_view data, std::string_view sender, std::uint64_t max_document);

}  // namespace edihost
