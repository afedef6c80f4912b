// The file steps of a session: sending the merged send file and fetching what the host
// announced, in pieces of 4,096 bytes with progress, and renaming a fetched file.
#include <algorithm>
#include <cerrno>
#include <system_error>

#include "keelbox/crypto/file_cipher.h"
#include "keelbox/session/element_reader.h"
#include "keelbox/session/session_engine.h"
#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

using namespace session_error;
namespace fs = std::filesystem;

std::uint64_t FileSize(const fs::path& path, bool* ok) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    *ok = !ec;
    return ec ? 0 : size;
}

// The file moves in pieces of 4 KiB; a wider stream buffer keeps each piece from costing a
// read or write call of its own.
constexpr std::size_t kFileBufferSize = 64 * 1024;

}  // namespace

std::FILE* SessionEngine::OpenFile(const fs::path& path, const char* mode) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (f == nullptr) return nullptr;
    fileBuffer_.resize(kFileBufferSize);
    std::setvbuf(f, fileBuffer_.data(), _IOFBF, fileBuffer_.size());
    return f;
}

void SessionEngine::CloseFiles(bool removeFetched) {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (fetching_) {
        fetching_ = false;
        if (removeFetched) {
            std::error_code ec;
            fs::remove(fetchedPath_, ec);
        }
    }
    if (transferShown_) {
        transferShown_ = false;
        if (progress_ != nullptr) progress_->FileTransferEnd();
    }
}

void SessionEngine::StartSendFile(const fs::path& file) {
    BeginStep();
    // A missing or empty send file is refused before it is touched: encrypting it would
    // turn an empty file into one header byte and hide the fault.
    std::FILE* probe = std::fopen(file.c_str(), "rb");
    if (probe == nullptr || !fs::is_regular_file(file)) {
        if (probe != nullptr) std::fclose(probe);
        Fail(kNoSendFile, errno);
        return;
    }
    std::fclose(probe);
    bool ok = false;
    if (FileSize(file, &ok) == 0 || !ok) {
        Fail(ok ? kEmptySendFile : kNoSendFile);
        return;
    }
    if (encrypted_) {
        std::string message;
        if (cipher_.EncryptFile(file.string(), message) != 0) {
            if (progress_ != nullptr) progress_->CipherMessage(message);
            Fail(kEncryptFailed);
            return;
        }
    }
    sendPath_ = file;
    fileTotal_ = FileSize(file, &ok);
    if (!ok) {
        Fail(kNoSendFile);
        return;
    }
    const std::string name = platform::text::ToCp949(file.filename().string());
    SendDocument(
        SendMessageDocument(NameSuffix(appTypeCode_), userId_, name, std::to_string(fileTotal_)));
    ExpectPacket(State::AwaitSendAck);
    Process();
}

void SessionEngine::BeginSendingFile() {
    file_ = OpenFile(sendPath_, "rb");
    if (file_ == nullptr) {
        Fail(kNoSendFile, errno);
        return;
    }
    reader_.Reset();
    fileDone_ = 0;
    pieceSize_ = 0;
    state_ = State::SendingFile;
    transferShown_ = true;
    if (progress_ != nullptr) progress_->FileTransferBegin(true, fileTotal_);
    // With the acknowledgement already buffered, the request itself may still be waiting to
    // go out; the first piece then follows once it has.
    if (!HasOutput()) RefillFilePiece();
}

// Called when the previous piece has gone out completely.
void SessionEngine::RefillFilePiece() {
    if (pieceSize_ != 0) {
        fileDone_ += pieceSize_;
        pieceSize_ = 0;
        if (progress_ != nullptr) {
            progress_->FileTransferProgress(fileDone_, fileTotal_);
            progress_->Percent(TransferPercent(fileDone_, fileTotal_));
        }
    }
    if (fileDone_ >= fileTotal_) {
        CloseFiles(false);
        ExpectPacket(State::AwaitFileAck);
        Process();
        return;
    }
    char piece[kFilePieceSize];
    const std::uint64_t left = fileTotal_ - fileDone_;
    const std::size_t want =
        left < kFilePieceSize ? static_cast<std::size_t>(left) : kFilePieceSize;
    const std::size_t got = std::fread(piece, 1, want, file_);
    if (got != want) {
        // The file shrank or could not be read under us.
        Fail(kSendFailed, errno);
        return;
    }
    pieceSize_ = got;
    output_.assign(piece, got);
    outPos_ = 0;
}

void SessionEngine::StartFetchFile() {
    BeginStep();
    const long long size = ParseSizeText(replyFileSize_).value_or(0);
    if (size <= 0) {
        // Refused to the host; the step fails but SessionError stays as it is.
        SendRefusal("02", "파일의 크기가 0 입니다.");
        stepOk_ = false;
        return;
    }
    // FILENAME comes from the host. It names no file here (the download has a name of our
    // own), but a name that would reach outside a folder is no name a sound host sends.
    if (!platform::fs::IsPlainFileName(replyFileName_)) {
        Fail(kCannotCreateReceiveFile);
        return;
    }
    fetchedPath_ = folder_ / std::string(kFetchWorkFile);
    file_ = OpenFile(fetchedPath_, "wb");
    if (file_ == nullptr) {
        Fail(kCannotCreateReceiveFile, errno);
        return;
    }
    fetching_ = true;
    SendAcknowledgement();
    if (state_ == State::Failed) return;
    fileTotal_ = static_cast<std::uint64_t>(size);
    fileDone_ = 0;
    state_ = State::ReceivingFile;
    reader_.Reset();
    ++fileWaits_;
    transferShown_ = true;
    if (progress_ != nullptr) progress_->FileTransferBegin(false, fileTotal_);
    Process();
}

void SessionEngine::ReceiveFileBytes() {
    while (fileDone_ < fileTotal_ && inPos_ < inbox_.size()) {
        std::uint64_t take = std::min<std::uint64_t>(fileTotal_ - fileDone_, kFilePieceSize);
        take = std::min<std::uint64_t>(take, inbox_.size() - inPos_);
        const auto n = static_cast<std::size_t>(take);
        if (std::fwrite(inbox_.data() + inPos_, 1, n, file_) != n) {
            Fail(kFileReceiveFailed, errno);
            return;
        }
        inPos_ += n;
        fileDone_ += n;
        ++fileWaits_;
        if (progress_ != nullptr) {
            progress_->FileTransferProgress(fileDone_, fileTotal_);
            progress_->Percent(TransferPercent(fileDone_, fileTotal_));
        }
    }
    if (fileDone_ == fileTotal_) FinishFetch();
}

void SessionEngine::FinishFetch() {
    const bool written = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written) {
        Fail(kFileReceiveFailed, errno);  // removes the partial file
        return;
    }
    CloseFiles(false);
    fetching_ = false;
    if (encrypted_) {
        std::string message;
        if (cipher_.DecryptFile(fetchedPath_.string(), message) != 0) {
            if (progress_ != nullptr) progress_->CipherMessage(message);
            fetching_ = true;  // so that the failure removes the file
            Fail(kDecryptFailed);
            return;
        }
    }
    Finish();
}

bool SessionEngine::RenameFetchedFile(std::string_view fixedName) {
    BeginStep();
    std::error_code ec;
    const fs::path target = fetchedPath_.parent_path() / fs::u8path(fixedName);
    if (fetchedPath_.empty() || !fs::is_regular_file(fetchedPath_, ec)) {
        Fail(kRenameFailed);
        return false;
    }
    // Whatever fails from here, the downloaded file does not stay under its working name.
    struct DropDownload {
        fs::path path;
        bool keep = false;
        ~DropDownload() {
            std::error_code ignored;
            if (!keep) fs::remove(path, ignored);
        }
    } drop{fetchedPath_};
    if (target != fetchedPath_) {
        // Names in the library's folders are matched without regard to case, so an older
        // file under another case goes as well; one of the very name is replaced by the
        // rename itself.
        if (auto old = platform::fs::FindFileNoCase(target.parent_path(), std::string(fixedName));
            old && *old != fetchedPath_ && *old != target) {
            fs::remove(*old, ec);
        }
        fs::rename(fetchedPath_, target, ec);
        if (ec) {
            // The replacing move: copy over, then drop the source.
            std::error_code copyError;
            fs::copy_file(fetchedPath_, target, fs::copy_options::overwrite_existing, copyError);
            if (copyError) {
                Fail(kRenameFailed, copyError.value());
                return false;
            }
        }
    }
    drop.keep = target == fetchedPath_;
    fetchedPath_ = target;
    return true;
}

}  // namespace keelbox
