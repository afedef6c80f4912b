#pragma once
// Marks the C functions the library exports. Everything else stays hidden: the build compiles
// with hidden visibility by default, so only what carries this macro is seen by callers.

#if defined(_WIN32)
#define KEELBOX_API __declspec(dllexport)
#define KEELBOX_CALL __cdecl
#else
#define KEELBOX_API __attribute__((visibility("default")))
#define KEELBOX_CALL
#endif
