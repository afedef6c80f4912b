#pragma once
// What the modem side hears on its line: Hayes commands while no call is up, and the short
// text requests of the host dialogue once a caller has logged in. Both are parsed liberally:
// case, surrounding blanks and unknown condition words do not make a request fail.

#include <optional>
#include <string>
#include <string_view>

#include "tools/edihost/store.h"

namespace modemhost {

struct ModemCommand {
    enum class Kind {
        NotACommand,  // a line that does not start with "AT"
        Attention,    // AT, ATZ, an initialisation string: answered "OK"
        Dial,         // ATD, ATDT, ATDP with the number
        HangUp,       // ATH, ATH0
        Online,       // ATO: back to the call that "+++" left
    } kind = Kind::NotACommand;
    std::string number;  // digits and the dialing marks of a Dial, blanks removed
};

ModemCommand ParseModemCommand(std::string_view line);

// The receive conditions a caller may add: " s1" not yet fetched, " s3" fetched, " s2" both,
// " time:YYMMDDhhmm-YYMMDDhhmm", " addr:<partner>", " msg:<document>".
struct Conditions {
    std::string status;  // "S1", "S2", "S3" or empty
    std::string partner, document;
    std::string time;  // "YYYYMMDDhhmmss-YYYYMMDDhhmmss" or empty
};

struct HostRequest {
    enum class Kind {
        LineCheck,    // a lone CR: answered "NAK"
        Version,      // "VERSION1": results are confirmed
        Upload,       // "SZ": the send file follows
        Receive,      // "RZ <word> comp:<0|1> [conditions]": the waiting documents
        SentResults,  // "NDZ je s1": the delivery results after a send
        Notice,       // "NTZ": the service's notice
        ResultList,   // "<word> <word> [conditions]": the delivery-result list
        Unknown,
    } kind = Kind::Unknown;
    bool compress = false;
    Conditions conditions;
};

HostRequest ParseHostRequest(std::string_view line);

// The mailbox filter of the conditions; `fallback` is the status without a status word.
// Nothing when a condition cannot be used (why in `error`, UTF-8).
std::optional<edihost::Filter> FilterOf(const Conditions& conditions, std::string_view fallback,
                                        std::string* error);

}  // namespace modemhost
