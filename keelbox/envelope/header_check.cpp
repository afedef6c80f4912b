// Header check: every send file must start with an envelope header of this user whose body
// lengths walk exactly to the end of the file. Unknown lengths are filled in and older
// headers converted on the way. The file is read once; the check itself works on its bytes
// (send_file_check.h) and a changed file is written anew through a working file.

#include "keelbox/envelope/preparation.h"
#include "keelbox/envelope/send_file_check.h"
#include "keelbox/envelope/send_folder.h"
#include "keelbox/frame/file_io.h"

namespace keelbox::envelope {
namespace {

enum class Verdict { Done, Stop };

class FileCheck {
public:
    FileCheck(PreparationContext& context, ErrorLog& errors, std::filesystem::path file)
        : context_(context),
          errors_(errors),
          file_(std::move(file)),
          work_(file_.parent_path() / std::string(kCheckWorkFile)) {}

    Verdict Run();

private:
    Verdict Stop(std::string_view message) {
        context_.router.Notice(message);
        return Verdict::Stop;
    }
    Verdict Rewrite(const SendFileVerdict& verdict);

    PreparationContext& context_;
    ErrorLog& errors_;
    std::filesystem::path file_;
    std::filesystem::path work_;
};

Verdict FileCheck::Run() {
    std::optional<std::string> bytes;
    if (File in = OpenFile(file_, "rb")) bytes = ReadRest(in.get());
    if (!bytes) {
        std::u8string name = file_.filename().u8string();
        return Stop(Format("EDI 송신파일(%s)을 open 할 수 없습니다.[chk]",
                           std::string(name.begin(), name.end()).c_str()));
    }
    SendFileVerdict verdict = CheckSendFile(*bytes, context_.user.loginId);
    for (const std::string& fault : verdict.faults)
        errors_.Record(file_, fault);  // the error log may move the file away
    if (verdict.change == SendFileVerdict::Change::None) return Verdict::Done;
    return Rewrite(verdict);
}

// Writes the new content to the working file and puts that in the send file's place.
Verdict FileCheck::Rewrite(const SendFileVerdict& verdict) {
    const bool lengthSet = verdict.change == SendFileVerdict::Change::LengthSet;
    File out = OpenFile(work_, "wb");
    if (!out)
        return Stop(lengthSet ? "송신파일의 헤더SIZE를 생성용 임시파일 open오류![chk]"
                              : "송신파일의 구헤더 변경용 임시파일 open오류![chk]");
    bool written = WriteAll(out.get(), verdict.content);
    written = (std::fclose(out.release()) == 0) && written;
    if (!written) {
        RemoveQuietly(work_);
        return Stop(lengthSet ? "송신 임시파일 생성오류![RW]" : "송신파일 헤더변경 오류![RW]");
    }
    if (!RenameReplacing(work_, file_)) {
        RemoveQuietly(work_);
        return Stop("송신 임시파일 생성오류![RW]");
    }
    return Verdict::Done;
}

}  // namespace

StepOutcome CheckHeaders(PreparationContext& context, ErrorLog& errors) {
    StepOutcome outcome;
    for (const std::filesystem::path& file : ListSendFiles(SendFolderOf(context.user))) {
        if (outcome.sendFiles++ == 0)
            context.router.Status("송신파일의 헤더정보를 검사하고 있습니다.");
        if (FileCheck(context, errors, file).Run() == Verdict::Stop) return outcome;
    }
    if (outcome.sendFiles == 0) {
        NoSendFileNotice(context);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace keelbox::envelope
