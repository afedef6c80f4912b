#include "keelbox/receive/batch_split.h"

#include <array>
#include <cerrno>
#include <system_error>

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
    void NoticeWriteFailure(const char* words, const std::filesystem::path& file);

    std::filesystem::path RecvDir() const { return PathFromCp949(c_.user.recvDir); }
    std::filesystem::path ResultDir() const { return PathFromCp949(c_.user.resultDir); }

    SplitContext& c_;
    std::filesystem::path path_;
    BatchReader reader_;
};

int Splitter::Run() {
    for (;;) {
        BatchReader::Step step = reader_.Next();
        if (step == BatchReader::Step::End) return Finish();
        if (auto stop = SplitOne(step)) return *stop;
    }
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
    File out = OpenFile(written, "wb");
    if (!out) {
        c_.router.Notice("수신문서를 처리를위한 임시파일을 open할 수 없습니다.[RP]");
        c_.flags.noticeReceived = false;
        c_.flags.upgradeReceived = false;
        return split_result::kFormatError;
    }
    if (!WriteAll(out.get(), body)) {
        NoticeWriteFailure("수신파일 생성오류![RW]", written);
        return split_result::kNothingOrCopyFailed;
    }
    if (!CloseFile(out)) {
        // What could not be written out is not stored: the document counts as lost.
        NoticeWriteFailure("File close error 1 [RP]", written);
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

void Splitter::NoticeWriteFailure(const char* words, const std::filesystem::path& file) {
    // A full disk is what the clerk can act on: it is said in words, with the folder.
    if (errno == ENOSPC)
        c_.router.Notice(
            Format("디스크에 빈 공간이 없어 수신 자료를 저장하지 못했습니다 (%s). "
                   "받은 자료는 그대로 두었습니다.",
                   PathText(file.parent_path()).c_str()));
    else
        c_.router.Notice(words);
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
    for (;;) {
        std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got > 0 && std::fwrite(block.data(), 1, got, out.get()) != got) copied = false;
        if (!copied || got < block.size()) break;
    }
    if (std::ferror(in.get())) copied = false;
    if (!CloseFile(in)) context.router.Notice("File close error AppendProc 1 [AppendProc]");
    if (!CloseFile(out)) {
        context.router.Notice("File close error AppendProc 2 [AppendProc]");
        copied = false;
    } else if (!copied) {
        context.router.Notice("수신파일 생성오류![RW]");
    }
    if (!copied) return false;
    RemoveQuietly(working);
    return true;
}

}  // namespace keelbox
