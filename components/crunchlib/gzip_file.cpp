/*
 * Compresses a file to gzip and expands a gzip file back, streaming 64 KiB blocks through zlib.
 * Both directions read the source only when it is a regular file. Output goes to a PendingFile, a
 * temporary sibling that replaces the target only after the whole stream succeeded and was
 * flushed; on any failure the target stays as it was and the temporary is removed. Inflate accepts
 * concatenated gzip members and fails once the expanded size passes the caller's limit.
 */
#include "components/crunchlib/gzip_file.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace keelbox::crunch {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr int kGzipWindowBits = 15 + 16;  // the largest window, with the gzip wrapper

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenForReading(const std::filesystem::path& path) {
    std::error_code ec;
    // Directories, missing paths and status errors all give null, which the callers report as
    // failure.
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    return File(std::fopen(path.c_str(), "rb"));
}

// The output file under a temporary name beside the target. Commit renames it over the
// target; otherwise the destructor removes it.
class PendingFile {
public:
    explicit PendingFile(const std::filesystem::path& target) : target_(target) {
        // "x" creates exclusively, so an existing file of the temporary name is never touched.
        for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
            temp_ = target_;
            temp_ += ".part" + std::to_string(attempt);
            file_.reset(std::fopen(temp_.c_str(), "wbx"));
        }
        created_ = file_ != nullptr;
    }
    ~PendingFile() {
        file_.reset();
        std::error_code ec;
        if (created_ && !committed_) std::filesystem::remove(temp_, ec);
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    std::FILE* get() const { return file_.get(); }

    [[nodiscard]] bool Commit() {
        const bool flushed = std::fflush(file_.get()) == 0 && !std::ferror(file_.get());
        // The handle is released before fclose, so the destructor never closes it twice. A failed
        // flush or close returns false, and the destructor then removes the temporary.
        if (std::fclose(file_.release()) != 0 || !flushed) return false;
        std::error_code ec;
        // std::filesystem::rename replaces an existing target; when it fails, committed_ stays
        // false and the temporary is removed.
        std::filesystem::rename(temp_, target_, ec);
        committed_ = !ec;
        return committed_;
    }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    File file_;
    bool created_ = false;
    bool committed_ = false;
};

bool WriteAll(std::FILE* out, const unsigned char* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, out) == size;
}

bool Deflate(std::FILE* in, std::FILE* out) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return false;
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, deflateEnd);
    std::vector<unsigned char> input(kBlockSize), output(kBlockSize);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const std::size_t got = std::fread(input.data(), 1, input.size(), in);
        if (std::ferror(in)) return false;
        // A short read means end of input, since read errors were checked above. A file of exactly
        // 64 KiB reads 65536 bytes, then 0, and finishes on the empty read, which still writes the
        // gzip trailer.
        flush = got < input.size() ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(got);
        // deflate is called again while it fills the whole output block, because more output may
        // be pending.
        do {
            z.next_out = output.data();
            z.avail_out = static_cast<uInt>(output.size());
            if (deflate(&z, flush) == Z_STREAM_ERROR) return false;
            if (!WriteAll(out, output.data(), output.size() - z.avail_out)) return false;
        } while (z.avail_out == 0);
    }
    return true;
}

bool Inflate(std::FILE* in, std::FILE* out, std::uint64_t maxBytes) {
    z_stream z{};
    if (inflateInit2(&z, kGzipWindowBits) != Z_OK) return false;
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    std::vector<unsigned char> input(kBlockSize), output(kBlockSize);
    std::uint64_t written = 0;
    bool insideMember = true;  // an empty file is not a gzip file
    for (;;) {
        if (z.avail_in == 0) {
            const std::size_t got = std::fread(input.data(), 1, input.size(), in);
            if (std::ferror(in)) return false;
            if (got == 0) return !insideMember;  // the end must fall between members
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(got);
        }
        if (!insideMember) {
            // More bytes after a member: they must form the next member.
            if (inflateReset(&z) != Z_OK) return false;
            insideMember = true;
        }
        do {
            z.next_out = output.data();
            z.avail_out = static_cast<uInt>(output.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress with these buffers. The inner loop then ends on
            // avail_out, and more input is read.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return false;
            const std::size_t produced = output.size() - z.avail_out;
            written += produced;
            // With the check before the write, output of exactly maxBytes passes and one byte more
            // fails; the partial temporary is left for PendingFile to remove.
            if (written > maxBytes || !WriteAll(out, output.data(), produced)) return false;
            // Input left after a member stays in avail_in for the outer loop. Bytes there that do
            // not start a gzip member make inflate fail, so the whole call fails.
            if (rc == Z_STREAM_END) {
                insideMember = false;
                break;
            }
        } while (z.avail_out == 0);
    }
}

}  // namespace

bool CompressFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    File in = OpenForReading(source);
    if (!in) return false;
    PendingFile out(target);
    return out.get() != nullptr && Deflate(in.get(), out.get()) && out.Commit();
}

bool DecompressFile(const std::filesystem::path& source, const std::filesystem::path& target,
                    std::uint64_t maxBytes) {
    File in = OpenForReading(source);
    if (!in) return false;
    PendingFile out(target);
    return out.get() != nullptr && Inflate(in.get(), out.get(), maxBytes) && out.Commit();
}

}  // namespace keelbox::crunch
