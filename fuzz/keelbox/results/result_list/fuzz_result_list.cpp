// The result lists arrive from the EDI host. Every record must give a row built only from its
// own bytes, and no control character may reach the list. A short last record reads as if
// filled up with zero bytes, as the lists were always read.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keelbox/results/result_list.h"

namespace {

using namespace keelbox;

void CheckText(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
}

void CheckRow(const ResultRow& row) {
    for (const std::string* text :
         {&row.documentName, &row.partnerId, &row.sendTime, &row.receiveTime, &row.receptions,
          &row.fileSize, &row.errorText})
        CheckText(*text);
    if (!row.errorText.empty() && row.status != RecordStatus::Failed) std::abort();
}

bool SameRow(const ResultRow& a, const ResultRow& b) {
    return a.status == b.status && a.documentName == b.documentName && a.form == b.form &&
           a.partnerId == b.partnerId && a.sendTime == b.sendTime &&
           a.receiveTime == b.receiveTime && a.receptions == b.receptions &&
           a.fileSize == b.fileSize && a.errorText == b.errorText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ResultTotals totals;
    std::size_t offset = 0;
    ParseResultList(input, [&](const ResultRow& row) {
        CheckRow(row);
        std::string record(input.substr(offset, kResultRecordSize));
        offset += kResultRecordSize;
        if (record.size() < kResultRecordSize) {
            record.resize(kResultRecordSize, '\0');
            if (!SameRow(ParseResultRecord(record), row)) std::abort();
        }
        totals.Count(row.status);
    });
    if (totals.all != static_cast<int>((size + kResultRecordSize - 1) / kResultRecordSize))
        std::abort();
    if (totals.notFetched + totals.fetched + totals.failed != totals.all) std::abort();
    (void)TotalsText(ResultListKind::Delivery, totals);
    (void)TotalsText(ResultListKind::Receipt, totals);
    return 0;
}
