#pragma once
// The received batch "EDIBATCH" of the receive folder, split into one file per document.
// Ordinary documents become files of the receive folder named after the document (appended to
// an existing one when "APPENDCHECK" is on); documents of the service itself ("UPGRADE" as
// sender) carry a notice or upgrade files and go to the result folder, where they trigger the
// closing actions of the transfer window.
//
// Batch layout: documents one after the other, each an envelope header line ("<<NEHEAD>>",
// form at 11, lengths at 12 and 22, sender at 32, document name at 42) followed by its body.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "keelbox/frame/message_router.h"
#include "keelbox/frame/settings.h"

namespace keelbox {

// The compression component's call (ZipUnzip): reserved 0, mode -1 decompresses a ".gz" file
// into the same name without the suffix.
using UnzipFunction = int (*)(int reserved, int mode, const char* fileName);

// Split results besides the document count.
namespace split_result {
inline constexpr int kNothingOrCopyFailed = 0;
inline constexpr int kNoBatch = -1;
inline constexpr int kFormatError = -3;
}  // namespace split_result

inline constexpr std::string_view kBatchName = "EDIBATCH";
inline constexpr std::string_view kWorkingName = "batchedi";
inline constexpr std::string_view kServiceSender = "UPGRADE";
inline constexpr std::string_view kNoticeDocument = "INFOR";
inline constexpr std::string_view kRegistryUpdateDocument = "UP999";
inline constexpr std::string_view kNoticeFile = "notice.inf";
inline constexpr std::string_view kRegistryUpdateFile = "UPREG.DAT";

// Set by the split for the transfer window, acted on when it closes.
struct ReceiveFlags {
    bool noticeReceived = false;
    bool upgradeReceived = false;
    bool registryUpdateReceived = false;
};

struct SplitContext {
    const UserInfo& user;  // "RECVDIR", "RESULTDIR", "APPENDCHECK"
    MessageRouter& router;
    ReceiveFlags& flags;
    UnzipFunction unzip = nullptr;
};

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

// Splits "EDIBATCH": the number of documents (>= 1), 0 (nothing split, or a copy failure),
// -1 (no batch) or -3 (a format error). On success the batch is deleted; otherwise it stays
// with every document split before the failure stored.
int SplitBatch(SplitContext& context);

// Stores one ordinary document from the working file "batchedi" of the receive folder under
// its name (UTF-8 file name), appending or replacing as "APPENDCHECK" says, and deletes the
// working file. False when the document could not be stored.
bool AppendDocument(SplitContext& context, const std::string& fileName);

// The path of a file of the folder: an existing entry of that name in another letter case
// when there is one, else the name itself.
std::filesystem::path FileInFolder(const std::filesystem::path& folder, const std::string& name);

}  // namespace keelbox
