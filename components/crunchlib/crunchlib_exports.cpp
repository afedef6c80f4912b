// The exported C function of libcrunchlib. It catches everything, so no exception crosses
// into the caller.
#include "components/crunchlib/zip_unzip.h"
#include "interfaces/crunchlib.h"

extern "C" CRUNCHLIB_API int CRUNCHLIB_CALL ZipUnzip(int /*reserved*/, int mode,
                                                     const char* fileName) {
    try {
        return keelbox::crunch::RunZipUnzip(mode, fileName);
    } catch (...) {
        return CRUNCHLIB_FAILED;
    }
}
