// Account numbers come from typed and imported household data. The first two bytes are the
// bank code, the rest the account number. Validity and the display form must agree, and the
// display form must be a fixed point that fits the caller's buffer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "components/numcheck/numcheck_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view bank = input.substr(0, 2);
    const std::string_view account = input.substr(bank.size());
    namespace nc = wardbank::numcheck;
    const std::string shown = nc::DisplayForm(bank, account);
    if (nc::IsValid(bank, account) != !shown.empty()) std::abort();
    if (shown.empty()) return 0;
    if (shown.size() > 255) std::abort();
    if (!nc::IsValid(bank, shown) || nc::DisplayForm(bank, shown) != shown) std::abort();
    return 0;
}
