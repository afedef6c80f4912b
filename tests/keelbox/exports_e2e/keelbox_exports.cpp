/*
 * Loads libkeelbox.so from the program folder with dlopen and looks up each export by name with
 * dlsym into a KeelboxExports table. Open does the loading, and Bind records only the first
 * failure. LoadKeelbox runs Open once per process through function-local statics. It then hands
 * out the same table, or null with the stored reason.
 */
#include "tests/keelbox/exports_e2e/keelbox_exports.h"

#include <dlfcn.h>

namespace wbtest {
namespace {

template <typename Fn>
bool Bind(void* handle, const char* name, Fn* out, std::string* error) {
    *out = reinterpret_cast<Fn>(dlsym(handle, name));
    // Only the first missing name is kept, so the error shows the earliest failure while the
    // remaining lookups still run and fill their slots.
    if (*out == nullptr && error->empty()) *error = std::string("missing export ") + name;
    return *out != nullptr;
}

KeelboxExports Open(std::string* error) {
    KeelboxExports e;
    // RTLD_NOW resolves the library's own undefined symbols at open time, so a link problem fails
    // here instead of at a later call.
    void* handle = dlopen(WB_PROGRAM_DIR "/libkeelbox.so", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        *error = dlerror();
        return e;
    }
    Bind(handle, "Send", &e.Send, error);
    Bind(handle, "Receive", &e.Receive, error);
    Bind(handle, "SendReceive", &e.SendReceive, error);
    Bind(handle, "ReReceive", &e.ReReceive, error);
    Bind(handle, "ReReceiveEx", &e.ReReceiveEx, error);
    Bind(handle, "ResultReceiveNoDlg", &e.ResultReceiveNoDlg, error);
    Bind(handle, "GetResultReceiveNoDlg", &e.GetResultReceiveNoDlg, error);
    Bind(handle, "ResultReceive", &e.ResultReceive, error);
    Bind(handle, "GetResultReceive", &e.GetResultReceive, error);
    Bind(handle, "Login_NoneVisual", &e.Login_NoneVisual, error);
    Bind(handle, "GetRegInfo", &e.GetRegInfo, error);
    Bind(handle, "RegistryUpdate", &e.RegistryUpdate, error);
    Bind(handle, "Upgrade", &e.Upgrade, error);
    Bind(handle, "CommSetup", &e.CommSetup, error);
    Bind(handle, "Information", &e.Information, error);
    Bind(handle, "LogDisplay", &e.LogDisplay, error);
    Bind(handle, "EnvSetup", &e.EnvSetup, error);
    return e;
}

}  // namespace

const KeelboxExports* LoadKeelbox(std::string* error) {
    static std::string reason;
    // Both statics are set up once, on the first call. A failed load is remembered, so every later
    // call reports the same reason and never retries the open.
    static const KeelboxExports exports = Open(&reason);
    if (!reason.empty()) {
        *error = reason;
        return nullptr;
    }
    return &exports;
}

}  // namespace wbtest
