#pragma once
// The staged libkeelbox.so, opened by name and its exports looked up one by one, the way the
// client binds them. Nothing of the library's own modules is linked for the calls.

#include <string>

namespace wbtest {

struct KeelboxExports {
    using RootFn = int (*)(const char*);
    using SendReceiveFn = int (*)(const char*, int*, int*);
    using ReReceiveExFn = int (*)(const char*, const char*, const char*, int, int, int, int, int,
                                  int, int, int, int, int, int, int);
    using LoginFn = int (*)(const char*, const char*, const char*, const char*, const char*,
                            const char*, const char*);
    using RootOutFn = int (*)(const char*, char*);

    RootFn Send = nullptr;
    RootFn Receive = nullptr;
    SendReceiveFn SendReceive = nullptr;
    RootFn ReReceive = nullptr;
    ReReceiveExFn ReReceiveEx = nullptr;
    RootFn ResultReceiveNoDlg = nullptr;
    RootFn GetResultReceiveNoDlg = nullptr;
    RootFn ResultReceive = nullptr;
    RootFn GetResultReceive = nullptr;
    LoginFn Login_NoneVisual = nullptr;
    RootOutFn GetRegInfo = nullptr;
    RootOutFn RegistryUpdate = nullptr;
    RootOutFn Upgrade = nullptr;
    RootFn CommSetup = nullptr;
    RootFn Information = nullptr;
    RootFn LogDisplay = nullptr;
    RootFn EnvSetup = nullptr;
};

// Opens the library once per process; null with the reason in *error when it or one of its
// exports is missing.
const KeelboxExports* LoadKeelbox(std::string* error);

}  // namespace wbtest
