#pragma once
// The error log of one run of the send-file checks: "ERROR.LOG" in the result folder, created
// anew by the run's first fault and appended to by the later ones, and, with "ERRORCHECK" 1,
// the move of each faulty file into the folder "ERROR" inside the send folder.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "keelbox/frame/message_router.h"

namespace keelbox {

class ErrorLog {
public:
    static constexpr std::string_view kFileName = "ERROR.LOG";
    static constexpr std::string_view kFolderName = "ERROR";
    static constexpr std::string_view kCannotCreate =
        "로그파일(error.log)을 생성할수 없습니다. 확인하여 주십시오.";
    static constexpr std::string_view kCannotOpen =
        "오류내용을 로그파일(error.log)에 기록할수 없습니다. 확인하여 주십시오.";
    static constexpr std::string_view kCannotMakeFolder =
        "에러 디렉토리(ERROR)를 생성할수 없습니다. 확인하여 주십시오.";
    static constexpr std::string_view kCannotMove =
        "오류파일을 에러디렉토리로 이동할수 없습니다. 확인하여 주십시오.";
    static constexpr std::string_view kMoveFailed = "파일 Move오류![RW]";

    ErrorLog(MessageRouter& router, std::filesystem::path resultDir, std::filesystem::path sendDir,
             bool errorCheck)
        : router_(router),
          resultDir_(std::move(resultDir)),
          sendDir_(std::move(sendDir)),
          errorCheck_(errorCheck) {}

    // Records one fault of a send file (message in UTF-8).
    void Record(const std::filesystem::path& file, std::string_view message);

    // Faults recorded in this run (lines meant for the log).
    int FaultCount() const { return faults_; }
    // Send files with at least one fault: one file may give more than one line.
    int FaultyFileCount() const { return static_cast<int>(faultyFiles_.size()); }

    // The error log file of a result folder, found without regard to case.
    static std::filesystem::path FileIn(const std::filesystem::path& resultDir);

private:
    bool WriteLine(const std::filesystem::path& file, std::string_view message);
    void MoveToErrorFolder(const std::filesystem::path& file);

    MessageRouter& router_;
    std::filesystem::path resultDir_;
    std::filesystem::path sendDir_;
    bool errorCheck_;
    bool created_ = false;
    int faults_ = 0;
    std::set<std::string> faultyFiles_;
};

}  // namespace keelbox
