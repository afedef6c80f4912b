#pragma once
// What the loaded library keeps for its whole life: the registry root and the values every
// call refreshes, and the platform's per-thread set-up for its windows.

#include "keelbox/frame/frame.h"
#include "keelbox/frame/qt_application.h"

namespace keelbox {

struct Library {
    LibraryState state;
    QtThreadSetup thread;
};

Library& TheLibrary();

// The registry store of the current user.
std::unique_ptr<platform::registry::Store> OpenUserRegistry();

}  // namespace keelbox
