#pragma once
// The application object the library's windows need. A caller that is itself a Qt Widgets
// program already has one; for any other caller the library makes its own, falling back to the
// offscreen platform when no display is there.

#include "keelbox/frame/frame.h"

namespace keelbox {

// True when windows can be made on the calling thread (creating the application object when
// the process has none).
bool EnsureGuiApplication();

// The per-thread set-up of the export frame on this platform.
class QtThreadSetup final : public ThreadSetup {
public:
    bool Initialise() override { return EnsureGuiApplication(); }
    void Release() override {}
};

}  // namespace keelbox
