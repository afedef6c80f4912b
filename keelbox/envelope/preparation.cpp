// The preparation driver: checks the settings, then runs header generation or the header
// check, the merge and the compression, and leaves the SendResult of the step that failed.

#include "keelbox/envelope/preparation.h"

#include "keelbox/frame/result_codes.h"

namespace keelbox::envelope {
namespace {

PreparationResult Failed(PreparationResult result, int code) {
    // The counts already put into result are kept, so a failure still reports how many send files
    // were found.
    result.ok = false;
    result.sendResult = code;
    return result;
}

// What follows a header check that found faults; false when the send stops.
bool AcceptFaults(PreparationContext& context, ErrorLog& errors, PreparationResult& result) {
    MessageRouter& router = context.router;
    const int files = result.sendFiles;
    // files counts the send files, and faulty counts those with at least one recorded fault.
    const int faulty = errors.FaultyFileCount();
    router.Notice(Format("총건수 %d건중 %d건의 오류가 발생하였습니다.", files, faulty));
    router.GetView().ShowErrorList(ErrorLog::FileIn(ResultFolderOf(context.user)));
    // Without errorCheck any fault stops the send, after the list has been shown.
    if (!context.user.errorCheck) {
        router.Status("송신파일 헤더정보 검사 오류로 종료합니다.(002)");
        return false;
    }
    // Going on needs at least one file without faults: 3 files with 3 faulty stop here, while 3
    // files with 2 faulty go on to the question.
    if (faulty >= files) {
        router.Notice(Format("총건수 %d건이 모두 오류입니다. 확인하여 주십시오.", files));
        router.Status("송신파일 헤더정보 검사 오류로 종료합니다.(003)");
        return false;
    }
    if (!router.AskYesNo("오류를 무시하고 계속 송신하시겠습니까?")) {
        router.Status("송신파일 헤더정보 검사 오류로 종료합니다.(004)");
        return false;
    }
    return true;
}

}  // namespace

PreparationResult PrepareSendFiles(PreparationContext& context) {
    using namespace send_result;
    MessageRouter& router = context.router;
    PreparationResult result;
    if (context.user.loginId.empty()) {
        router.Notice("사용자ID가 등록되지 않았습니다.");
        return Failed(result, kNoLoginId);
    }
    if (context.user.sendDir.empty()) {
        router.Notice("송신 디렉토리가 설정되어 있지 않습니다.");
        return Failed(result, kNoSendDir);
    }
    router.Status("송신파일 준비중 입니다.");
    // headerCheck means generation and wins over headerValCheck; with neither set, the files go
    // straight to the merge.
    if (context.user.headerCheck) {
        StepOutcome step = GenerateHeaders(context);
        result.sendFiles = step.sendFiles;
        if (!step.ok) {
            // With no file reached, the step has already given its own notice, so no further
            // status is shown.
            if (step.sendFiles > 0) router.Status("송신파일 헤더생성 오류로 종료합니다.");
            return Failed(result, kHeaderGenerationFailed);
        }
    } else if (context.user.headerValCheck) {
        ErrorLog errors(router, ResultFolderOf(context.user), SendFolderOf(context.user),
                        context.user.errorCheck);
        StepOutcome step = CheckHeaders(context, errors);
        result.sendFiles = step.sendFiles;
        // The fault count is taken before the ok test, so it is reported even when the check
        // stopped.
        result.faults = errors.FaultyFileCount();
        if (!step.ok) {
            if (step.sendFiles > 0) router.Status("송신파일 헤더정보 검사 오류로 종료합니다.(001)");
            return Failed(result, kHeaderCheckFailed);
        }
        // Only a check that ran through every file reaches the fault handling.
        if (errors.FaultCount() > 0 && !AcceptFaults(context, errors, result))
            return Failed(result, kHeaderCheckFailed);
    }
    StepOutcome merge = MergeSendFiles(context);
    // The merge lists the folder again, and its count replaces the one from the header step.
    result.sendFiles = merge.sendFiles;
    if (!merge.ok) {
        if (merge.sendFiles > 0) router.Status("송신파일 Merge 오류로 종료합니다.");
        return Failed(result, kMergeFailed);
    }
    if (context.user.compressCheck && !CompressSendFile(context).ok) {
        router.Status("송신파일 압축 오류로 종료합니다.");
        return Failed(result, kCompressionFailed);
    }
    result.ok = true;
    return result;
}

}  // namespace keelbox::envelope
