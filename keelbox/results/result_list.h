#pragma once
// The result lists the EDI host keeps for every user, fetched as "RPTEDI" (delivery results of
// what the user sent) and "RPTRECV" (receipt results of what was sent to the user) into the
// result folder: fixed records of 90 bytes.
//
//   0 (4) not shown   4 (7) document name   11 (9) form   20 (11) partner ID
//   31 (10) send time YYMMDDhhmm   41 (1)   42 (10) receive time   52 (1)
//   53 (9) receptions, "0..." not yet fetched   62 (11) file size   73 (15) error text
//   88 (2) line end

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock/clock.h"

namespace keelbox {

inline constexpr std::size_t kResultRecordSize = 90;

enum class ResultListKind { Delivery = 1, Receipt = 2 };

// The list file of a kind: "rptedi" or "rptrecv" in the result folder (an existing file of
// that name in another letter case when there is one).
std::filesystem::path ResultListFile(const std::filesystem::path& resultDir, ResultListKind kind);

enum class RecordStatus { NotFetched, Fetched, Failed };

// One row as the list shows it; every text is UTF-8.
struct ResultRow {
    RecordStatus status = RecordStatus::NotFetched;
    std::string statusText;  // "미수신", "기수신" or "실패"
    std::string documentName;
    std::string form;  // "텍스트" or "이진"
    std::string partnerId;
    std::string sendTime;     // "YY/MM/DD-hh:mm"
    std::string receiveTime;  // likewise
    std::string receptions;
    std::string fileSize;
    std::string errorText;  // empty when the record has no error
};

// A record of up to 90 bytes (missing bytes read as zero). Fields are taken only from within
// the record and end at a zero byte; control characters never reach the row and bytes that
// are not CP949 show as replacement characters.
ResultRow ParseResultRecord(std::string_view record);

// A time field of 10 bytes as "%.2s/%.2s/%.2s-%.2s:%.2s".
std::string ListTimeText(std::string_view field);

enum class ListRead { Done, Missing, ReadError };

// The rows of a list's bytes, one per record of 90 bytes; a short last piece is a record too.
void ParseResultList(std::string_view bytes, const std::function<void(const ResultRow&)>& row);

// Reads a list file once and hands each row on. A read error hands on nothing.
ListRead ReadResultList(const std::filesystem::path& file,
                        const std::function<void(const ResultRow&)>& row);

struct ResultTotals {
    int notFetched = 0;
    int fetched = 0;
    int failed = 0;
    int all = 0;

    void Count(RecordStatus status);
};

// The totals line of a list kind.
std::string TotalsText(ResultListKind kind, const ResultTotals& totals);

// "%4d년%2d월%2d일 %s요일 %02d:%02d:%02d [현재]" with the weekday's name.
std::string DateLineText(const platform::clock::LocalDateTime& time);

// The local last-write time of a file; nothing when it cannot be read.
std::optional<platform::clock::LocalDateTime> LastWriteTime(const std::filesystem::path& file);

}  // namespace keelbox
