/*
 * Keeps one Library per process, created on first use by a function-local static, and opens the
 * current user's registry store.
 */
#include "keelbox/library.h"

namespace keelbox {

Library& TheLibrary() {
    static Library library;
    return library;
}

std::unique_ptr<platform::registry::Store> OpenUserRegistry() {
    return platform::registry::Store::OpenDefault();
}

}  // namespace keelbox
