#pragma once
// What a session tells the transfer window while it runs: status lines, the overall
// percentage, the file-transfer window and the message boxes of the file cipher. All texts
// are UTF-8. Every method has an empty default so a caller implements only what it shows.

#include <cstdint>
#include <string>

namespace keelbox {

class SessionProgress {
public:
    virtual ~SessionProgress() = default;
    virtual void Status(const std::string& /*text*/) {}
    virtual void Percent(int /*percent*/) {}
    // The file-transfer window: "파일을 송신하고 있습니다..." when sending, else
    // "파일을 수신하고 있습니다...", over a byte count of total.
    virtual void FileTransferBegin(bool /*sending*/, std::uint64_t /*total*/) {}
    virtual void FileTransferProgress(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
    virtual void FileTransferEnd() {}
    // The message box of a failed file encryption or decryption.
    virtual void CipherMessage(const std::string& /*text*/) {}
};

// The overall percentage while a file moves: start + done * (end - start) / total, with 40
// and 90 as the session's range. Wide arithmetic, so large files do not overflow.
int TransferPercent(std::uint64_t done, std::uint64_t total, int start = 40, int end = 90);

// Captions of the file-transfer window.
inline constexpr const char* kSendingFileCaption = "파일을 송신하고 있습니다...";
inline constexpr const char* kReceivingFileCaption = "파일을 수신하고 있습니다...";

}  // namespace keelbox
