// The exported C functions of libnumcheck. Each catches everything, so no exception crosses
// into the caller, and treats a null pointer as "not valid".
#include <algorithm>
#include <cstring>
#include <string>

#include "components/numcheck/numcheck_rules.h"
#include "interfaces/numcheck.h"

extern "C" NUMCHECK_API int NUMCHECK_CALL NumcheckIsValid(const char* bankCode,
                                                          const char* accountNo) {
    if (bankCode == nullptr || accountNo == nullptr) return 0;
    try {
        return wardbank::numcheck::IsValid(bankCode, accountNo) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" NUMCHECK_API void NUMCHECK_CALL Hyphenate(const char* bankCode, const char* accountNo,
                                                     char* output) {
    if (bankCode == nullptr || accountNo == nullptr || output == nullptr) return;
    try {
        const std::string shown = wardbank::numcheck::DisplayForm(bankCode, accountNo);
        if (shown.empty()) return;
        // Display forms are short, but the caller's buffer is the hard limit whatever the rules.
        const std::size_t n = std::min<std::size_t>(shown.size(), NUMCHECK_OUTPUT_SIZE - 1);
        std::memcpy(output, shown.data(), n);
        output[n] = '\0';
    } catch (...) {
    }
}
