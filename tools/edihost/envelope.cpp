/*
 * Reads and writes the fixed-width header line that precedes each document and splits a decrypted
 * upload into its documents. ParseHeader checks the tag, form, lengths, sender and document name,
 * then ParseReceivers reads the receiver count and IDs and records line_size, which SplitUpload
 * uses to step over the header to its body. SplitUpload walks headers and bodies end to end,
 * inflates 'C' bodies with a cap at the stated length, and on the first fault clears every
 * document it has collected. FormatHeader writes the same layout ParseHeader reads, always with
 * the "<<NEHEAD>>" tag.
 */
#include "tools/edihost/envelope.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/text/fixed_width.h"
#include "tools/edihost/gzip.h"

namespace edihost {
namespace {

// Layout: tag 0-9, '1' at 10, form at 11, length 12-21, stored size 22-31, sender 32-41, document
// 42-47, receiver count 48-50.
constexpr std::size_t kFixedPart = 51;  // up to the first receiver
constexpr std::size_t kReceiverWidth = 10;

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IdChars(std::string_view s, std::size_t max) {
    if (s.empty() || s.size() > max) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

// Every character must be a digit, so a blank-padded field is refused; an empty field gives 0.
std::optional<std::uint64_t> Digits(std::string_view field) {
    std::uint64_t v = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

// Only leading and trailing blanks are cut; inner blanks stay and then fail the ID check.
std::string Blankless(std::string_view field) {
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    return std::string(field);
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

bool ParseReceivers(std::string_view line, EnvelopeHeader& h, std::string* error) {
    // Example: count "002" gives want = 51 + 20 = 71, so CR LF must sit at 71-72 and line_size
    // becomes 73. A count that disagrees with the actual line length fails one of the two checks
    // below.
    const auto k = Digits(line.substr(48, 3));
    if (!k || *k == 0) return Fail(error, "수신자 갯수가 틀립니다.");
    const std::size_t want = kFixedPart + *k * kReceiverWidth;
    if (line.size() < want + 2) return Fail(error, "수신자 갯수가 틀립니다.");
    if (line.substr(want, 2) != "\r\n") return Fail(error, "헤더의 길이가 틀립니다.");
    for (std::size_t i = 0; i < *k; ++i) {
        // Each ID is trimmed and upper-cased before it is checked, so " ab12 " is stored as
        // "AB12".
        std::string id = Upper(Blankless(line.substr(kFixedPart + i * kReceiverWidth, 10)));
        if (!IsValidId(id)) return Fail(error, "수신자ID가 틀립니다.");
        h.receivers.push_back(std::move(id));
    }
    h.line_size = want + 2;
    return true;
}

}  // namespace

bool IsValidId(std::string_view id) {
    return IdChars(id, 10);
}
// Document names may also hold Korean letters: whole CP949 pairs (a lead byte 0x81-0xFE and a
// trail byte 0x41-0xFE), each counting two of the six bytes.
bool IsValidDocumentName(std::string_view name) {
    if (name.empty() || name.size() > 6) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x81 && c <= 0xFE) {
            if (i + 1 >= name.size()) return false;
            // A lead byte in the last position has no trail and is refused; a pair counts as two
            // of the six bytes.
            const auto trail = static_cast<unsigned char>(name[++i]);
            if (trail < 0x41 || trail == 0xFF) return false;
            continue;
        }
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

std::optional<EnvelopeHeader> ParseHeader(std::string_view data, std::string* error) {
    const auto eol = data.find("\r\n");
    // The longest sound line has 999 receivers; nothing beyond that is read.
    const std::size_t limit = kFixedPart + 999 * kReceiverWidth + 2;
    // With no CR LF the line is cut at the limit, and the missing line end is then caught in
    // ParseReceivers.
    std::string_view line = data.substr(0, eol == std::string_view::npos ? limit : eol + 2);
    // At least 53 bytes keeps every fixed offset up to the receiver count inside the line.
    if (line.size() < kFixedPart + 2 || line.size() > limit) {
        Fail(error, "헤더정보가 틀립니다.");
        return std::nullopt;
    }
    if (!EqualNoCase(line.substr(0, 10), "<<NEHEAD>>") &&
        !EqualNoCase(line.substr(0, 10), "<<SMHEAD>>")) {
        Fail(error, "헤더정보가 틀립니다.");
        return std::nullopt;
    }
    EnvelopeHeader h;
    h.form = static_cast<char>(std::toupper(static_cast<unsigned char>(line[11])));
    const auto length = Digits(line.substr(12, 10));
    if (line[10] != '1' || (h.form != 'N' && h.form != 'B' && h.form != 'C') || !length) {
        Fail(error, "헤더정보가 틀립니다.");
        return std::nullopt;
    }
    h.length = *length;
    // For 'N' and 'B' the stored size equals the length and positions 22-31 are not read.
    h.stored = *length;
    if (h.form == 'C') {
        const auto stored = Digits(line.substr(22, 10));
        if (!stored) {
            Fail(error, "압축문서의 크기가 틀립니다.");
            return std::nullopt;
        }
        h.stored = *stored;
    }
    h.sender = Upper(Blankless(line.substr(32, 10)));
    h.document = Upper(Blankless(line.substr(42, 6)));
    if (!IsValidId(h.sender) || !IsValidDocumentName(h.document)) {
        Fail(error, "송신자ID 또는 문서명이 틀립니다.");
        return std::nullopt;
    }
    if (!ParseReceivers(line, h, error)) return std::nullopt;
    return h;
}

std::string FormatHeader(char form, std::uint64_t length, std::uint64_t stored,
                         std::string_view sender, std::string_view document,
                         const std::vector<std::string>& receivers) {
    // The numbers field is 20 characters wide: two 10-digit numbers for 'C', otherwise the length
    // and 10 blanks.
    char numbers[40];
    if (form == 'C')
        std::snprintf(numbers, sizeof numbers, "%010llu%010llu",
                      static_cast<unsigned long long>(length),
                      static_cast<unsigned long long>(stored));
    else
        std::snprintf(numbers, sizeof numbers, "%010llu          ",
                      static_cast<unsigned long long>(length));
    std::string out = "<<NEHEAD>>1";
    out += form;
    out += numbers;
    // Names are kept in CP949, the form they have in the header.
    out += platform::text::TextFieldCp949(sender, 10);
    out += platform::text::TextFieldCp949(document, 6);
    out += platform::text::NumberField(static_cast<std::int64_t>(receivers.size()), 3);
    for (const auto& r : receivers)
        out += platform::text::TextFieldCp949(r, 10);
    return out + "\r\n";
}

SplitResult SplitUpload(std::string_view data, std::string_view sender,
                        std::uint64_t max_document) {
    SplitResult result;
    const auto refuse = [&](std::size_t index, const std::string& why) {
        result.documents.clear();
        result.error = std::to_string(index) + "번째 문서: " + why;
        return result;
    };
    if (data.empty()) {
        result.error = "송신문서가 비어 있습니다.";
        return result;
    }
    std::size_t pos = 0;
    // The loop ends only at the exact end of the data, so any trailing bytes after the last body
    // are read as a header and refuse the upload.
    for (std::size_t index = 1; pos < data.size(); ++index) {
        std::string why;
        auto header = ParseHeader(data.substr(pos), &why);
        if (!header) return refuse(index, why);
        // Only the first seven characters are compared, case ignored: a header sender "ABCDEFG01"
        // matches login "abcdefgxyz".
        if (!EqualNoCase(header->sender.substr(0, 7), std::string(sender).substr(0, 7)))
            return refuse(index, "송신자ID가 로그인ID와 다릅니다.");
        if (header->length == 0 || header->stored == 0)
            return refuse(index, "본문의 크기가 0 Bytes 입니다.");
        // The limit applies to the stated plain length, before the body is read or inflated.
        if (header->length > max_document) return refuse(index, "문서가 너무 큽니다.");
        pos += header->line_size;
        // pos cannot pass data.size() here, because line_size comes from a line inside the
        // remaining data.
        if (header->stored > data.size() - pos) return refuse(index, "파일의 크기가 틀립니다.");
        UploadedDocument doc;
        doc.body = std::string(data.substr(pos, header->stored));
        pos += header->stored;
        if (header->form == 'C') {
            // Capping the inflation at the stated length stops an oversized body early; the exact
            // size is then still required.
            auto plain = GzipDecompress(doc.body, header->length);
            if (!plain || plain->size() != header->length)
                return refuse(index, "압축 해제후 파일size가 틀립니다.");
            doc.body = std::move(*plain);
            doc.compressed = true;
        }
        doc.form = header->form == 'B' ? 'B' : 'N';
        doc.header = std::move(*header);
        result.documents.push_back(std::move(doc));
    }
    return result;
}

}  // namespace edihost
