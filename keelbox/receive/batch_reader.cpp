/*
 * Reads a received batch as a run of header lines, each followed by its body, and decides from a
 * header alone which file a document becomes. BatchReader keeps a position into the caller's
 * bytes. Each Next reads one header line, parses its fixed-offset fields and takes the body as a
 * view of the bytes that follow, so nothing is copied and the batch must outlive those views. File
 * names pass through DocumentFileName, which accepts only plain names whose CP949 bytes survive
 * conversion to UTF-8 and back; service documents try a fixed table first.
 */
#include "keelbox/receive/batch_reader.h"

#include <array>

#include "keelbox/frame/file_io.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/cp949.h"
#include "platform/text/fixed_width.h"

namespace keelbox {
namespace {

using platform::text::EqualsNoCase;

// Compared without regard to case against a line's first ten bytes.
constexpr std::string_view kTag = "<<NEHEAD>>";
// A header names at most 999 receivers of 10 bytes after its fixed 51 bytes; the line is read
// whole, so a long receiver list never spills into the body.
constexpr std::size_t kMaxHeaderLine = 51 + 10 * 999 + 2;

// Service documents with a fixed file name; any other service document N becomes "N.UP".
struct ServiceName {
    // The document name as the header gives it (CP949 bytes).
    std::string_view document;
    std::string_view file;
};
constexpr std::array<ServiceName, 7> kServiceNames{{{"INFOR", "notice.inf"},
                                                    {"UP001", "EDIUP.EXE"},
                                                    {"UP002", "EDIUP.BAT"},
                                                    {"UP003", "EDIUP.DAT"},
                                                    {"UP004", "EDIUP.DLL"},
                                                    {"UP005", "UPREG.DAT"},
                                                    {"UP999", "UPAUTO.BAT"}}};

// Removes spaces only; a trailing tab stays part of the field.
std::string TrimRightBlanks(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return std::string(text.substr(0, end));
}

// Strips every trailing CR and LF, so fixed-offset fields never include them.
std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

std::optional<std::uint64_t> LengthAt(std::string_view line, std::size_t offset) {
    std::string_view field = platform::text::FieldAt(line, offset, 10);
    // A field cut short by the end of the line gives no length, and so does a negative number.
    if (field.size() != 10) return std::nullopt;
    auto value = platform::text::NumberAt(field, 0, 10);
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

}  // namespace

bool BatchHeader::IsService() const {
    return EqualsNoCase(sender, kServiceSender);
}

BatchHeader ParseBatchHeader(std::string_view line) {
    line = WithoutLineEnd(line);
    BatchHeader header;
    std::string_view form = platform::text::FieldAt(line, 11, 1);
    // 'C' or 'c' at offset 11 marks a packed body; any other byte means plain.
    header.compressed = EqualsNoCase(form, "C");
    header.plainLength = LengthAt(line, 12);
    header.packedLength = LengthAt(line, 22);
    header.sender = TrimRightBlanks(platform::text::FieldAt(line, 32, 10));
    header.documentName = TrimRightBlanks(platform::text::FieldAt(line, 42, 6));
    return header;
}

std::optional<std::string> DocumentFileName(std::string_view documentName) {
    if (!platform::fs::IsPlainFileName(documentName)) return std::nullopt;
    std::string utf8 = platform::text::FromCp949(documentName);
    // Bytes that are not clean CP949 would name a different file than the sender meant.
    if (platform::text::ToCp949(utf8) != documentName) return std::nullopt;
    // Checked again after conversion, since the UTF-8 form is what names the file.
    if (!platform::fs::IsPlainFileName(utf8)) return std::nullopt;
    return utf8;
}

std::optional<std::string> ServiceFileName(std::string_view documentName) {
    for (const ServiceName& entry : kServiceNames)
        if (EqualsNoCase(documentName, entry.document)) return std::string(entry.file);
    std::optional<std::string> name = DocumentFileName(documentName);
    if (!name) return std::nullopt;
    return *name + ".UP";
}

std::optional<DocumentTarget> TargetOf(const BatchHeader& header) {
    const bool ordinary = !header.IsService();
    std::optional<std::string> name =
        ordinary ? DocumentFileName(header.documentName) : ServiceFileName(header.documentName);
    if (!name) return std::nullopt;
    return DocumentTarget{ordinary, std::move(*name)};
}

BatchReader::Step BatchReader::Next() {
    std::string_view line = LineAt(batch_, position_, kMaxHeaderLine);
    if (line.empty()) return Step::End;
    position_ += line.size();
    // Kept even when the line is refused, so the BadHeader message can quote it.
    tag_ = line.substr(0, kTag.size());
    const bool whole = line.back() == '\n';
    // A line that filled the whole limit without a newline is too long to be a header; a shorter
    // final line without one is still read.
    if (!EqualsNoCase(tag_, kTag) || (!whole && line.size() >= kMaxHeaderLine))
        return Step::BadHeader;
    // Counted before the length checks, so a BadSize header is included.
    ++count_;
    header_ = ParseBatchHeader(line);
    std::optional<std::uint64_t> length = header_.LengthToCopy();
    // A body must lie within what the batch still holds: nothing is taken past its end.
    if (!length || *length > batch_.size() - position_ ||
        (header_.compressed && !header_.plainLength))
        return Step::BadSize;
    body_ = batch_.substr(position_, static_cast<std::size_t>(*length));
    // Moves past the body, so the next call starts at the next header line.
    position_ += body_.size();
    return Step::Document;
}

}  // namespace keelbox
