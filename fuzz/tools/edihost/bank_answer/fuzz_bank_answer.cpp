// The bank's reader of transfer-request documents (the first line of the input is taken as a
// rules file, the rest as the document).
#include <cstdint>
#include <string_view>

#include "tools/edihost/bank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto eol = bytes.find('\n');
    const std::string_view rules = eol == std::string_view::npos ? "" : bytes.substr(0, eol);
    const std::string_view doc = eol == std::string_view::npos ? bytes : bytes.substr(eol + 1);
    const auto answer =
        edihost::AnswerTransferRequest(doc, edihost::BankRules::Parse(rules), nullptr);
    if (answer && answer->document.size() % 100 != 0) __builtin_trap();
    return 0;
}
