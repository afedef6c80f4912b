// Compression: each document of the merged send file is compressed on its own through the
// compression component and written back behind a header of form "C". The merged file is read
// once and its documents found over its bytes (merged_file.h); the component works on files,
// so each body goes through the working files "SEND.TMP" and "SEND.TMZ".

#include "keelbox/envelope/envelope_header.h"
#include "keelbox/envelope/merged_file.h"
#include "keelbox/envelope/preparation.h"
#include "keelbox/envelope/send_folder.h"
#include "keelbox/frame/file_io.h"
#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace keelbox::envelope {
namespace {

class Compressor {
public:
    explicit Compressor(PreparationContext& context)
        : context_(context), folder_(OutFolderFor(context.user.sendDir)) {}

    bool Run();

private:
    bool Fail(std::string_view message) {
        context_.router.Notice(message);
        tar_.reset();
        RemoveQuietly(Path(kCompressedWorkFile));
        return false;
    }
    std::filesystem::path Path(std::string_view name) const { return folder_ / std::string(name); }
    bool CompressAll(const MergedDocuments& merged);
    bool WriteBody(std::string_view body);
    bool CompressDocument(const MergedDocument& document);
    bool AppendZipped(std::string_view header);
    bool Finish();

    PreparationContext& context_;
    std::filesystem::path folder_;
    File tar_;
    std::string compressed_;  // what goes to "SENDFILE.TAR"
};

bool Compressor::Run() {
    std::optional<std::string> merged;
    if (File in = OpenFile(Path(kMergedFile), "rb")) merged = ReadRest(in.get());
    if (!merged) return Fail("압축할 송신문서를 open할 수 없습니다.[cp]");
    tar_ = OpenFile(Path(kCompressedWorkFile), "wb");
    if (!tar_) return Fail("송신문서를 압축을위한 임시파일을 open할 수 없습니다.[cp]");
    context_.router.Status("송신파일을 압축중입니다.");
    return CompressAll(ReadMergedDocuments(*merged)) && Finish();
}

// The documents before a fault are compressed as they come, so the component sees the same
// calls whether or not a later document is broken.
bool Compressor::CompressAll(const MergedDocuments& merged) {
    for (const MergedDocument& document : merged.documents)
        if (!CompressDocument(document)) return false;
    switch (merged.fault) {
        case MergedDocuments::Fault::None:
            return true;
        case MergedDocuments::Fault::BadHeader:
            return Fail(
                Format("송신문서의 File Size(%ld)가 틀려 압축하는데 오류가 발생하였습니다.[cp]",
                       LengthForMessage(merged.broken.header)));
        case MergedDocuments::Fault::ShortBody:
            // What the file still held reaches the working file, as a copy that ran short.
            return WriteBody(merged.broken.body) && Fail("송신 압축파일 생성오류![RW]");
    }
    return false;
}

// The body for the component, in its working file.
bool Compressor::WriteBody(std::string_view body) {
    File out = OpenFile(Path(kDocumentWorkFile), "wb");
    if (!out) return Fail("송신문서를 압축하기위한 BODY용 임시파일을 open할수 없습니다.[cp]");
    bool written = WriteAll(out.get(), body);
    written = (std::fclose(out.release()) == 0) && written;
    return written || Fail("송신 압축파일 생성오류![RW]");
}

bool Compressor::CompressDocument(const MergedDocument& document) {
    if (!WriteBody(document.body)) return false;
    // A compressed file left by an earlier run must not pass for this document's.
    if (auto stale = platform::fs::FindFileNoCase(folder_, kDocumentZipFile)) RemoveQuietly(*stale);
    std::u8string path = Path(kDocumentWorkFile).u8string();
    std::string name = platform::text::ToCp949(std::string(path.begin(), path.end()));
    if (context_.zip == nullptr || context_.zip(0, 1, name.c_str()) == -1)
        return Fail("송신문서를 압축할수 없습니다.(ZipUnzip error)[cp]");
    return AppendZipped(document.header);
}

bool Compressor::AppendZipped(std::string_view header) {
    std::optional<std::filesystem::path> zipped =
        platform::fs::FindFileNoCase(folder_, kDocumentZipFile);
    std::optional<std::string> bytes;
    File in = zipped ? OpenFile(*zipped, "rb") : nullptr;
    if (in) bytes = ReadRest(in.get());
    if (!zipped || (bytes && bytes->empty()))
        return Fail("압축된 임시 송신문서(SEND.TMZ)가 size가 0입니다.[cp]");
    if (!bytes) return Fail("압축된 임시 송신문서(SEND.TMZ)를 open 할 수 없습니다.[cp]");
    compressed_ += CompressedHeader(header, bytes->size());
    compressed_ += *bytes;
    in.reset();
    RemoveQuietly(*zipped);
    return true;
}

bool Compressor::Finish() {
    bool written = WriteAll(tar_.get(), compressed_);
    written = (std::fclose(tar_.release()) == 0) && written;
    if (!written) return Fail("송신 압축파일 생성오류![RW]");
    if (!RenameReplacing(Path(kCompressedWorkFile), Path(kMergedFile)))
        return Fail("송신 압축파일 생성오류![RW]");
    return true;
}

}  // namespace

StepOutcome CompressSendFile(PreparationContext& context) {
    StepOutcome outcome;
    outcome.ok = Compressor(context).Run();
    return outcome;
}

}  // namespace keelbox::envelope
