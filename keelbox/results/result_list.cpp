/*
 * Turns the 90-byte records of the rptedi and rptrecv result lists into display rows, and builds
 * the totals and date lines shown with them. ReadResultList reads the file whole and
 * ParseResultList cuts it into records. ParseResultRecord cuts each record into fields with
 * CleanField and converts CP949 text to UTF-8. ResultTotals counts rows by status for TotalsText.
 */
#include "keelbox/results/result_list.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "keelbox/frame/file_io.h"
#include "keelbox/frame/message_router.h"
#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

// The bytes of a field as the list shows them: within the record, ended by a zero byte (the
// records were read as C strings), control characters turned into blanks.
std::string CleanField(std::string_view record, std::size_t offset, std::size_t width) {
    std::string out;
    for (std::size_t i = offset; i < offset + width && i < record.size(); ++i) {
        auto byte = static_cast<unsigned char>(record[i]);
        if (byte == 0) break;
        // Bytes below 0x20 and DEL become blanks, so a record's CR LF or tabs never reach the row.
        out.push_back(byte < 0x20 || byte == 0x7F ? ' ' : record[i]);
    }
    return out;
}

std::string UpToFirstBlank(std::string field) {
    std::size_t blank = field.find(' ');
    if (blank != std::string::npos) field.resize(blank);
    return field;
}

std::string TrimRight(std::string field) {
    while (!field.empty() && field.back() == ' ')
        field.pop_back();
    return field;
}

std::string Text(const std::string& cp949) {
    return platform::text::FromCp949(cp949);
}

bool IsTextForm(std::string_view form) {
    static const std::string kText = platform::text::ToCp949("텍스");
    // Compares the leading bytes of the form field with the CP949 bytes of the text-form prefix;
    // any other form counts as binary.
    return form.substr(0, kText.size()) == kText;
}

}  // namespace

std::filesystem::path ResultListFile(const std::filesystem::path& resultDir, ResultListKind kind) {
    std::string name = kind == ResultListKind::Delivery ? "rptedi" : "rptrecv";
    // Falls back to the lower-case name, which is where a new file would go when none exists yet.
    if (auto found = platform::fs::FindFileNoCase(resultDir, name)) return *found;
    return resultDir / name;
}

std::string ListTimeText(std::string_view field) {
    std::string out;
    const char* separators[] = {"/", "/", "-", ":", ""};
    // Five two-byte pieces at offsets 0, 2, 4, 6 and 8: "2403151030" gives "24/03/15-10:30"; a
    // short field leaves empty pieces.
    for (std::size_t piece = 0; piece < 5; ++piece) {
        out += Text(CleanField(field, piece * 2, 2));
        out += separators[piece];
    }
    return out;
}

ResultRow ParseResultRecord(std::string_view record) {
    record = record.substr(0, kResultRecordSize);
    ResultRow row;
    std::string error = TrimRight(CleanField(record, 73, 15));
    std::string receptions = CleanField(record, 53, 9);
    // An error text wins over the receptions count, and an empty count falls through to Fetched.
    if (!error.empty())
        row.status = RecordStatus::Failed;
    else if (!receptions.empty() && receptions[0] == '0')
        row.status = RecordStatus::NotFetched;
    else
        row.status = RecordStatus::Fetched;
    // Indexed by the enum's value, so this order must follow NotFetched, Fetched, Failed.
    static const char* kStatusText[] = {"미수신", "기수신", "실패"};
    row.statusText = kStatusText[static_cast<int>(row.status)];
    row.documentName = Text(UpToFirstBlank(CleanField(record, 4, 7)));
    row.form = IsTextForm(CleanField(record, 11, 9)) ? "텍스트" : "이진";
    row.partnerId = Text(UpToFirstBlank(CleanField(record, 20, 11)));
    // Clamping the start keeps substr from throwing out_of_range on a record shorter than 31 or 42
    // bytes.
    row.sendTime = ListTimeText(record.substr(std::min<std::size_t>(31, record.size()), 10));
    row.receiveTime = ListTimeText(record.substr(std::min<std::size_t>(42, record.size()), 10));
    row.receptions = Text(UpToFirstBlank(receptions));
    row.fileSize = Text(UpToFirstBlank(CleanField(record, 62, 11)));
    row.errorText = Text(error);
    return row;
}

void ParseResultList(std::string_view bytes, const std::function<void(const ResultRow&)>& row) {
    // A trailing piece shorter than 90 bytes is parsed as a record, with its missing fields coming
    // out empty.
    for (std::size_t offset = 0; offset < bytes.size(); offset += kResultRecordSize)
        row(ParseResultRecord(bytes.substr(offset, kResultRecordSize)));
}

ListRead ReadResultList(const std::filesystem::path& file,
                        const std::function<void(const ResultRow&)>& row) {
    File in = OpenFile(file, "rb");
    if (!in) return ListRead::Missing;
    std::optional<std::string> bytes = ReadRest(in.get());
    // A read error returns before any row is handed on, so the callback never sees part of a file.
    if (!bytes) return ListRead::ReadError;
    ParseResultList(*bytes, row);
    return ListRead::Done;
}

void ResultTotals::Count(RecordStatus status) {
    // all rises for every status, so it always equals the sum of the three counts.
    ++all;
    switch (status) {
        case RecordStatus::NotFetched:
            ++notFetched;
            break;
        case RecordStatus::Fetched:
            ++fetched;
            break;
        case RecordStatus::Failed:
            ++failed;
            break;
    }
}

std::string TotalsText(ResultListKind kind, const ResultTotals& t) {
    // The receipt list has no failure count; failed rows still count toward its total.
    if (kind == ResultListKind::Delivery)
        return Format("배달완료: %d건   수신완료: %d건   배달실패: %d건    총건수: %d건",
                      t.notFetched, t.fetched, t.failed, t.all);
    return Format("수신대기: %d건   수신완료: %d건   총건수: %d건", t.notFetched, t.fetched, t.all);
}

std::string DateLineText(const platform::clock::LocalDateTime& time) {
    static const char* kWeekdays[] = {"일", "월", "화", "수", "목", "금", "토"};
    using namespace std::chrono;
    year_month_day date{year{time.year}, month{static_cast<unsigned>(time.month)},
                        day{static_cast<unsigned>(time.day)}};
    // c_encoding numbers Sunday 0 through Saturday 6, matching the order of kWeekdays; an
    // impossible date falls back to index 0.
    unsigned weekday = date.ok() ? std::chrono::weekday{sys_days{date}}.c_encoding() : 0;
    return Format("%4d년%2d월%2d일 %s요일 %02d:%02d:%02d [현재]", time.year, time.month, time.day,
                  kWeekdays[weekday], time.hour, time.minute, time.second);
}

std::optional<platform::clock::LocalDateTime> LastWriteTime(const std::filesystem::path& file) {
    std::error_code ec;
    auto written = std::filesystem::last_write_time(file, ec);
    if (ec) return std::nullopt;
    // The file clock is converted to the system clock before whole seconds since the epoch are
    // taken.
    auto system = std::chrono::file_clock::to_sys(written);
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
    return platform::clock::FromEpochSeconds(seconds);
}

}  // namespace keelbox
