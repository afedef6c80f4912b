// Lines of the delivery-result list come from the EDI host: any bytes must give a record whose
// times are valid, whose texts hold no surrounding blanks or control characters, and whose
// cells and detail texts can be made.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/edi/send_result/send_result.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const wardbank::TResultRecord r = wardbank::ParseResultLine(line);
    if (!r.SendTime.isValid() || !r.RecvTime.isValid()) std::abort();
    for (const QString* text : {&r.InfoName, &r.RecvID, &r.StateText})
        if (!text->isEmpty() && (text->front().unicode() <= 0x20 || text->back().unicode() <= 0x20))
            std::abort();
    if (wardbank::ResultGridCells(r).size() != wardbank::kResultGridColumns) std::abort();
    wardbank::TInstitutionLookup institutions;
    institutions.Add(QStringLiteral("관리사무소"), QStringLiteral("APT0001"), r.InfoName, r.RecvID);
    const wardbank::TResultDetail d = wardbank::ResultDetail(r, institutions);
    if (d.State.isEmpty() || d.Work.isEmpty() || d.RecvName.isEmpty()) std::abort();
    if (auto rows = wardbank::ResultRowCount(r); rows && *rows < 0) std::abort();
    return 0;
}
