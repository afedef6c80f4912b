#include <cerrno>
#include <cstdlib>

#include "platform/dialup/dialup_service.h"
#include "platform/dialup/sandbox_service.h"

namespace platform::dialup {

std::unique_ptr<DialupService> OpenDialupService(int* systemError) {
    int ignored = 0;
    if (systemError == nullptr) systemError = &ignored;
    // The sandbox replaces the platform's service when its socket is named: tests and the
    // sandbox scripts dial through tools/dialuphost without touching the machine's modems.
    if (const char* socket = std::getenv(kSandboxSocketVariable); socket && *socket)
        return SandboxService::Connect(socket, systemError);
    *systemError = ENOENT;
    return nullptr;
}

}  // namespace platform::dialup
