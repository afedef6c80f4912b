// The C exports of libpatchline.so. No exception leaves an export: each turns one into the
// result of any other failure.

#include <string>

#include "interfaces/patchline.h"
#include "upgrade/fetch/upgrade_window.h"

namespace {

int Run(bool checkOnly, const char* productCode, const char* userId) {
    try {
        return patchline::RunUpgrade(checkOnly, productCode ? productCode : "",
                                     userId ? userId : "");
    } catch (...) {
        return patchline::result::kFailed;
    }
}

}  // namespace

extern "C" {

PATCHLINE_API int PATCHLINE_CALL StartUpgrade(const char* productCode, const char* userId) {
    return Run(false, productCode, userId);
}

PATCHLINE_API int PATCHLINE_CALL Login(const char* productCode, const char* userId) {
    return Run(true, productCode, userId);
}

}  // extern "C"
