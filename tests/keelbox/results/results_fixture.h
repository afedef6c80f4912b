/*
 * Builds result-list test records in the fixed layout that ParseResultRecord reads: "0001", eight
 * fields at fixed widths, two blanks, and CR LF, 90 bytes in all. RecordFields defaults describe a
 * fetched record, and NotFetched and Failed change only the receptions, receive time or error.
 */
#pragma once
// Writers for 90-byte result-list records.

#include <cstdio>
#include <string>

#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox::testing {

struct RecordFields {
    std::string document = "AP300";
    // The form is kept as CP949 bytes, the encoding the parser decodes.
    std::string form = Cp("텍스트");
    std::string partner = "BANK001";
    std::string sendTime = "2007301415";
    std::string receiveTime = "2007301530";
    std::string receptions = "1";
    std::string size = "1234";
    std::string error;  // blank
};

// One record: every field left-aligned and blank-filled to its width, CR LF at the end.
inline std::string Record(const RecordFields& f) {
    // 91 bytes leave room for snprintf's terminating zero; only the first 90 are kept.
    char record[91];
    // Each %-N.Ns both pads and truncates to N, so longer values are cut and every offset stays
    // fixed.
    std::snprintf(record, sizeof record,
                  "0001%-7.7s%-9.9s%-11.11s%-10.10s %-10.10s %-9.9s%-11.11s%-15.15s\r\n",
                  f.document.c_str(), f.form.c_str(), f.partner.c_str(), f.sendTime.c_str(),
                  f.receiveTime.c_str(), f.receptions.c_str(), f.size.c_str(), f.error.c_str());
    return std::string(record, 90);
}

inline RecordFields Fetched() {
    return {};
}
inline RecordFields NotFetched() {
    RecordFields f;
    f.receptions = "0";
    // An empty receive time is written as ten blanks.
    f.receiveTime = "";
    return f;
}
inline RecordFields Failed(std::string error = "NO RECEIVER") {
    RecordFields f;
    f.error = std::move(error);
    return f;
}

}  // namespace keelbox::testing
