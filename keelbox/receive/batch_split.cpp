#include "keelbox/receive/batch_split.h"

#include <array>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <vector>

#include "keelbox/frame/file_io.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

using platform::text::EqualsNoCase;

constexpr std::size_t kAppendBlock = 8192;

std::string Utf8(std::string_view cp949) {
    return platform::text::FromCp949(cp949);
}

std::string PathText(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path PathOfUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::optional<std::uint64_t> FileSize(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
}

bool CloseFile(File& file) {
    return std::fclose(file.release()) == 0;
}

// A write that failed: a full disk is what the clerk can act on, so it is said in words, with
// the folder; anything else keeps the library's own words. error: errno of the failure.
void NoticeWriteFailure(MessageRouter& router, const char* words, const std::filesystem::path& file,
                        int error) {
    if (error == ENOSPC)
        router.Notice(
            Format("디스크에 빈 공간이 없어 수신 자료를 저장하지 못했습니다 (%s). "
                   "받은 자료는 그대로 두었습니다.",
                   PathText(file.parent_path()).c_str()));
    else
        router.Notice(words);
}

// One run of the split over the bytes of a batch; each document is stored as it is found.
class Splitter {
public:
    Splitter(SplitContext& context, std::filesystem::path path, std::string_view batch)
        : c_(context), path_(std::move(path)), reader_(batch) {}

    int Run();

private:
    struct Target {
        std::filesystem::path path;  // where the body ends up (before any ".gz")
        bool ordinary = true;
        std::string fileName;  // ordinary documents: the file of the receive folder
    };

    std::optional<int> SplitOne(BatchReader::Step step);
    std::optional<Target> ChooseTarget(const BatchHeader& header);
    std::optional<int> StoreBody(const BatchHeader& header, std::string_view body,
                                 const Target& target);
    bool Unpack(const std::filesystem::path& packed, const std::filesystem::path& unpacked,
                std::uint64_t expected);
    int Finish();
    // Notes the state of a file this split is about to write, once per file.
    void Remember(const std::filesystem::path& file, bool appended);
    // After a failed write: every file this split wrote goes back to how it was before.
    void TakeBack();
    // After a format error: the batch goes to the folder of unreadable batches.
    void SetAside();

    std::filesystem::path RecvDir() const { return PathFromCp949(c_.user.recvDir); }
    std::filesystem::path ResultDir() const { return PathFromCp949(c_.user.resultDir); }

    struct Written {
        std::filesystem::path file;
        bool existed = false;
        std::optional<std::uintmax_t> sizeBefore;  // of a plain file that existed
        bool appended = false;
    };

    SplitContext& c_;
    std::filesystem::path path_;
    BatchReader reader_;
    std::vector<Written> written_;
};

// A split that stops keeps the bank's batch, so nothing of it is lost. When a write failed
// (a full disk), the batch is split again by the next run: what this run wrote is taken back,
// or an appended document would hold its first part twice. A batch that cannot be read will
// never split: it is put aside, with the documents found before the fault, so that it does
// not stand in the way of the next receive.
int Splitter::Run() {
    for (;;) {
        BatchReader::Step step = reader_.Next();
        if (step == BatchReader::Step::End) return Finish();
        if (auto stop = SplitOne(step)) {
            if (*stop == split_result::kNothingOrCopyFailed)
                TakeBack();
            else
                SetAside();
            return *stop;
        }
    }
}

void Splitter::Remember(const std::filesystem::path& file, bool appended) {
    for (const Written& w : written_)
        if (w.file == file) return;
    std::error_code ec;
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    written_.push_back({file, existed, FileSize(file), appended});
}

void Splitter::TakeBack() {
    // A file the split made goes; one it appended to is cut back to its size before. One it
    // replaced stays as it is: the next split replaces it again with the same document.
    for (auto w = written_.rbegin(); w != written_.rend(); ++w) {
        std::error_code ec;
        if (!w->existed)
            std::filesystem::remove(w->file, ec);
        else if (w->appended && w->sizeBefore)
            std::filesystem::resize_file(w->file, *w->sizeBefore, ec);
    }
    written_.clear();
    RemoveQuietly(FileInFolder(RecvDir(), std::string(kWorkingName)));
    c_.flags = {};
}

void Splitter::SetAside() {
    const std::filesystem::path folder = RecvDir() / kUnreadableFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path aside = folder / (std::string(kBatchName) + "-" + stamp);
    for (int n = 2; std::filesystem::exists(aside, ec); ++n)
        aside = folder / (std::string(kBatchName) + "-" + stamp + "-" + std::to_string(n));
    std::filesystem::rename(path_, aside, ec);
    if (ec) return;  // it stays where it is; the next receive may replace it
    c_.router.Notice(
        Format("읽을 수 없는 수신 자료를 %s 파일로 보관했습니다.", PathText(aside).c_str()));
}

std::optional<int> Splitter::SplitOne(BatchReader::Step step) {
    const BatchHeader& header = reader_.Header();
    if (step == BatchReader::Step::BadHeader) {
        c_.router.Notice(
            Format("헤더정보오류[RP] [%s][%d]", Utf8(reader_.Tag()).c_str(), reader_.Count()));
        return split_result::kFormatError;
    }
    if (step == BatchReader::Step::BadSize) {
        c_.router.Notice(Format("헤더정보 File size오류[RP] [%s][%d]", Utf8(header.sender).c_str(),
                                reader_.Count()));
        return split_result::kFormatError;
    }
    std::optional<Target> target = ChooseTarget(header);
    if (!target) return split_result::kFormatError;
    return StoreBody(header, reader_.Body(), *target);
}

std::optional<Splitter::Target> Splitter::ChooseTarget(const BatchHeader& header) {
    std::optional<DocumentTarget> chosen = TargetOf(header);
    if (!chosen) {
        c_.router.Notice(Format("헤더정보오류[RP] [%s][%d]", Utf8(header.documentName).c_str(),
                                reader_.Count()));
        return std::nullopt;
    }
    if (chosen->ordinary)
        return Target{FileInFolder(RecvDir(), std::string(kWorkingName)), true, chosen->fileName};
    Target target{FileInFolder(ResultDir(), chosen->fileName), false, {}};
    if (EqualsNoCase(header.documentName, kNoticeDocument)) {
        c_.flags.noticeReceived = true;
        c_.router.Status(Format("공지사항 수신: %s", PathText(target.path).c_str()));
    } else {
        c_.flags.upgradeReceived = true;
        if (EqualsNoCase(header.documentName, kRegistryUpdateDocument))
            c_.flags.registryUpdateReceived = true;
        c_.router.Status(Format("업수신: %s", PathText(target.path).c_str()));
    }
    return target;
}

std::optional<int> Splitter::StoreBody(const BatchHeader& header, std::string_view body,
                                       const Target& target) {
    std::filesystem::path written = target.path;
    if (header.compressed) written += ".gz";
    Remember(written, false);
    if (header.compressed) Remember(target.path, false);
    if (target.ordinary) Remember(FileInFolder(RecvDir(), target.fileName), c_.user.appendCheck);
    File out = OpenFile(written, "wb");
    if (!out) {
        c_.router.Notice("수신문서를 처리를위한 임시파일을 open할 수 없습니다.[RP]");
        c_.flags.noticeReceived = false;
        c_.flags.upgradeReceived = false;
        return split_result::kFormatError;
    }
    if (!WriteAll(out.get(), body)) {
        NoticeWriteFailure(c_.router, "수신파일 생성오류![RW]", written, errno);
        return split_result::kNothingOrCopyFailed;
    }
    if (!CloseFile(out)) {
        // What could not be written out is not stored: the document counts as lost.
        NoticeWriteFailure(c_.router, "File close error 1 [RP]", written, errno);
        return split_result::kNothingOrCopyFailed;
    }
    if (header.compressed && !Unpack(written, target.path, *header.plainLength)) {
        c_.router.Notice("수신문서를 압축 해제후 파일size가 틀립니다.[RP]");
        return split_result::kFormatError;
    }
    if (target.ordinary && !AppendDocument(c_, target.fileName))
        return split_result::kNothingOrCopyFailed;
    return std::nullopt;
}

// Decompresses beside itself; the unpacked file must have the length the header announced.
bool Splitter::Unpack(const std::filesystem::path& packed, const std::filesystem::path& unpacked,
                      std::uint64_t expected) {
    if (c_.unzip) {
        std::string name = platform::text::ToCp949(PathText(packed));
        (void)c_.unzip(0, -1, name.c_str());
    }
    RemoveQuietly(packed);
    std::optional<std::uint64_t> size = FileSize(unpacked);
    return size && *size == expected;
}

int Splitter::Finish() {
    std::error_code ec;
    if (!std::filesystem::remove(path_, ec)) c_.router.Notice("File delete Error( EDIBATCH )[RP]");
    return reader_.Count();
}

}  // namespace

std::filesystem::path FileInFolder(const std::filesystem::path& folder, const std::string& name) {
    if (auto found = platform::fs::FindFileNoCase(folder, name)) return *found;
    return folder / PathOfUtf8(name);
}

int SplitBatch(SplitContext& context) {
    std::filesystem::path recv = PathFromCp949(context.user.recvDir);
    std::optional<std::filesystem::path> path = platform::fs::FindFileNoCase(recv, kBatchName);
    std::optional<std::uint64_t> size = path ? FileSize(*path) : std::nullopt;
    if (!size || *size == 0) {
        context.router.Notice("수신파일(edibatch) Size가 0입니다.");
        return split_result::kNoBatch;
    }
    std::optional<std::string> batch;
    if (File in = OpenFile(*path, "rb")) batch = ReadRest(in.get());
    if (!batch) {
        context.router.Notice("수신파일(edibatch)을 찾을수 없습니다.[RP]");
        return split_result::kNoBatch;
    }
    return Splitter(context, *path, *batch).Run();
}

bool AppendDocument(SplitContext& context, const std::string& fileName) {
    std::filesystem::path recv = PathFromCp949(context.user.recvDir);
    std::filesystem::path working = FileInFolder(recv, std::string(kWorkingName));
    File in = OpenFile(working, "rb");
    if (!in) {
        context.router.Notice("File open error [AppendProc]");
        return false;
    }
    std::filesystem::path target = FileInFolder(recv, fileName);
    File out;
    if (context.user.appendCheck) {
        std::error_code ec;
        // An existing document is only ever opened for update, never created over.
        out =
            std::filesystem::exists(target, ec) ? OpenFile(target, "r+b") : OpenFile(target, "w+b");
        if (out && std::fseek(out.get(), 0, SEEK_END) != 0) out.reset();
        if (!out) {
            context.router.Notice("File create error 1 [AppendProc]");
            return false;
        }
    } else {
        out = OpenFile(target, "wb");
        if (!out) {
            context.router.Notice("File create Error 2 [AppendProc]");
            return false;
        }
    }
    std::array<char, kAppendBlock> block;
    bool copied = true;
    int writeError = 0;
    for (;;) {
        std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got > 0 && std::fwrite(block.data(), 1, got, out.get()) != got) {
            copied = false;
            writeError = errno;
        }
        if (!copied || got < block.size()) break;
    }
    if (std::ferror(in.get())) copied = false;
    if (!CloseFile(in)) context.router.Notice("File close error AppendProc 1 [AppendProc]");
    if (!CloseFile(out)) {
        NoticeWriteFailure(context.router, "File close error AppendProc 2 [AppendProc]", target,
                           errno);
        copied = false;
    } else if (!copied) {
        NoticeWriteFailure(context.router, "수신파일 생성오류![RW]", target, writeError);
    }
    if (!copied) return false;
    RemoveQuietly(working);
    return true;
}

}  // namespace keelbox
