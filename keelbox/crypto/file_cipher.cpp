#include "keelbox/crypto/file_cipher.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "keelbox/crypto/packet_cipher.h"
#include "keelbox/crypto/secure_memory.h"

namespace keelbox {
namespace {

constexpr char kOpenError[] = ": 파일을 여는중 오류발생 ";
constexpr char kReadError[] = ": 파일을 읽는중 오류발생 ";
constexpr char kFileError[] = "파일 오류발생 !";
constexpr char kReplaceError[] = "파일 삭제/이동간 오류발생: ";
constexpr char kSizeError[] = ": 파일의 크기가 Seed로 디코딩할 수 없습니다 ";

// name, text and the cause number in brackets, as the message boxes show them.
std::string Describe(std::string_view name, std::string_view text, long cause) {
    std::string out(name);
    out.append(text).append("[").append(std::to_string(cause)).append("]");
    return out;
}

// Closes the files still open and removes an unfinished working file.
class WorkFiles {
public:
    explicit WorkFiles(std::string work_path) : work_path_(std::move(work_path)) {}
    ~WorkFiles() {
        CloseAll();
        if (!done_ && out != nullptr) std::remove(work_path_.c_str());
    }
    bool CloseAll() {
        bool ok = true;
        if (in != nullptr) std::fclose(in), in = nullptr;
        if (out_open_ && out != nullptr) ok = std::fclose(out) == 0, out_open_ = false;
        return ok;
    }
    bool Create() {
        out = std::fopen(work_path_.c_str(), "wb");
        out_open_ = out != nullptr;
        return out_open_;
    }
    // The working file is complete: keep it whatever happens next.
    void Keep() { done_ = true; }
    const std::string& WorkPath() const { return work_path_; }

    std::FILE* in = nullptr;
    std::FILE* out = nullptr;

private:
    std::string work_path_;
    bool out_open_ = false;
    bool done_ = false;
};

bool WriteAll(std::FILE* out, const std::uint8_t* data, std::size_t n) {
    return std::fwrite(data, 1, n, out) == n;
}

int Fail(std::string& message, std::string text) {
    message = std::move(text);
    return -1;
}

// The finished working file takes the original's name. The rename replaces the original in
// one step, so no moment exists in which neither file holds the data.
int Replace(WorkFiles& files, const std::string& path, std::string& message) {
    if (!files.CloseAll()) return Fail(message, kFileError);
    files.Keep();
    std::error_code error;
    std::filesystem::rename(files.WorkPath(), path, error);
    if (error) return Fail(message, Describe("", kReplaceError, error.value()));
    return 0;
}

}  // namespace

int SeedEncryptFile(const Seed& cipher, const std::string& path, std::string& message) {
    WorkFiles files(path + "_enc");
    files.in = std::fopen(path.c_str(), "rb");
    if (files.in == nullptr) return Fail(message, Describe(path, kOpenError, errno));
    if (!files.Create()) return Fail(message, Describe(files.WorkPath(), kOpenError, errno));
    if (!cipher.HasKey() || std::fseek(files.out, 1, SEEK_SET) != 0)
        return Fail(message, kFileError);

    SecureBytes piece(kFilePieceSize);
    std::uint8_t header = kCipherHeaderBase;
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), files.in);
        if (std::ferror(files.in)) return Fail(message, kFileError);
        if (got == 0) break;
        const std::size_t rounded =
            (got + Seed::kBlockSize - 1) / Seed::kBlockSize * Seed::kBlockSize;
        std::fill(piece.begin() + got, piece.begin() + rounded, 0);
        header = static_cast<std::uint8_t>(kCipherHeaderBase + (rounded - got));
        cipher.EncryptBlocks(piece.data(), piece.data(), rounded / Seed::kBlockSize);
        if (!WriteAll(files.out, piece.data(), rounded)) return Fail(message, kFileError);
        if (got < piece.size()) break;
    }
    if (std::fseek(files.out, 0, SEEK_SET) != 0 || std::fputc(header, files.out) == EOF)
        return Fail(message, kFileError);
    return Replace(files, path, message);
}

int SeedDecryptFile(const Seed& cipher, const std::string& path, std::string& message) {
    WorkFiles files(path + "_dec");
    files.in = std::fopen(path.c_str(), "rb");
    if (files.in == nullptr) return Fail(message, Describe(path, kOpenError, errno));
    const int first = std::fgetc(files.in);
    if (first == EOF) return Fail(message, std::string(path).append(kReadError));
    int padding = first - kCipherHeaderBase;
    if (padding < 0 || padding > 16) padding = 0;

    // The length is checked before the working file exists, so a refused file leaves
    // nothing behind.
    if (std::fseek(files.in, 0, SEEK_END) != 0) return Fail(message, kFileError);
    const long length = std::ftell(files.in);
    if (length < 1 || (length - 1) % 16 != 0)
        return Fail(message, Describe(files.WorkPath(), kSizeError, length));
    if (!cipher.HasKey() || std::fseek(files.in, 1, SEEK_SET) != 0)
        return Fail(message, kFileError);
    if (!files.Create()) return Fail(message, Describe(files.WorkPath(), kOpenError, errno));

    SecureBytes piece(kFilePieceSize);
    std::size_t remaining = static_cast<std::size_t>(length - 1);
    while (remaining > 0) {
        const std::size_t n = std::min(remaining, piece.size());
        if (std::fread(piece.data(), 1, n, files.in) != n) return Fail(message, kFileError);
        cipher.DecryptBlocks(piece.data(), piece.data(), n / Seed::kBlockSize);
        remaining -= n;
        // Only the last block carries padding; a count larger than the piece (possible only
        // in a forged header) must not make the length wrap.
        const std::size_t keep = remaining == 0 ? n - std::min<std::size_t>(padding, n) : n;
        if (!WriteAll(files.out, piece.data(), keep)) return Fail(message, kFileError);
    }
    return Replace(files, path, message);
}

}  // namespace keelbox
