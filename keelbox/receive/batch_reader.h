#pragma once
// The received batch read over its bytes, one document at a time, and the decisions that
// depend on a document's header alone: whether it is the service's own and which file it
// becomes. Nothing here touches a file; batch_split.h stores what this finds.
//
// Batch layout: documents one after the other, each an envelope header line ("<<NEHEAD>>",
// form at 11, lengths at 12 and 22, sender at 32, document name at 42) followed by its body.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keelbox {

inline constexpr std::string_view kServiceSender = "UPGRADE";
inline constexpr std::string_view kNoticeDocument = "INFOR";
inline constexpr std::string_view kRegistryUpdateDocument = "UP999";

// The fields of one envelope header line that the split uses. Texts are CP949 bytes with
// their trailing blanks removed.
struct BatchHeader {
    bool compressed = false;
    std::optional<std::uint64_t> plainLength;   // offset 12: the body, or its size unpacked
    std::optional<std::uint64_t> packedLength;  // offset 22: a compressed body's size
    std::string sender;
    std::string documentName;

    // The bytes that follow the header line: the body as it stands in the batch.
    std::optional<std::uint64_t> LengthToCopy() const {
        return compressed ? packedLength : plainLength;
    }
    bool IsService() const;
};

// Reads the fields of a header line; the tag is not checked here.
BatchHeader ParseBatchHeader(std::string_view line);

// The result-folder file a service document is stored as ("INFOR" gives "notice.inf",
// "UP001" "EDIUP.EXE", ..., any other name N gives "N.UP"); nothing when the name cannot
// stand for a file. Names are compared without regard to case.
std::optional<std::string> ServiceFileName(std::string_view documentName);

// A document name from the batch as a file name of our folders (UTF-8): only a plain file name
// in clean CP949 qualifies, so nothing from outside can reach beyond the folder.
std::optional<std::string> DocumentFileName(std::string_view documentName);

// Where a document goes: an ordinary one to the file of its name in the receive folder, one of
// the service to its file in the result folder. Nothing when its name cannot be a file.
struct DocumentTarget {
    bool ordinary = true;
    std::string fileName;  // UTF-8, a plain file name
};
std::optional<DocumentTarget> TargetOf(const BatchHeader& header);

// Walks a batch: each Next() reads one header line and finds its body within the batch.
class BatchReader {
public:
    enum class Step {
        Document,   // Header() and Body() hold the next document
        End,        // the batch is read to its end
        BadHeader,  // a line without the tag, or a header line too long to be one
        BadSize,    // a body length that is missing or reaches past the end of the batch
    };

    // The batch's bytes must outlive the reader.
    explicit BatchReader(std::string_view batch) : batch_(batch) {}

    Step Next();

    const BatchHeader& Header() const { return header_; }
    std::string_view Body() const { return body_; }
    // The first ten bytes of the last line read, as the header message quotes them.
    std::string_view Tag() const { return tag_; }
    // Header lines accepted so far, the broken one of BadSize included.
    int Count() const { return count_; }

private:
    std::string_view batch_;
    std::size_t position_ = 0;
    BatchHeader header_;
    std::string_view body_;
    std::string_view tag_;
    int count_ = 0;
};

}  // namespace keelbox
