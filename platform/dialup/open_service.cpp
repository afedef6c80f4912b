#include <cerrno>
#include <cstdlib>

#include "platform/dialup/dialup_service.h"
#include "platform/dialup/pppd_service.h"
#include "platform/dialup/sandbox_service.h"

namespace platform::dialup {

std::unique_ptr<DialupService> OpenDialupService(int* systemError) {
    int ignored = 0;
    if (systemError == nullptr) systemError = &ignored;
    // The sandbox replaces the platform's service when its socket is named: tests and the
    // sandbox scripts dial through tools/dialuphost without touching the machine's modems.
    if (const char* socket = std::getenv(kSandboxSocketVariable); socket && *socket)
        return SandboxService::Connect(socket, systemError);
    // pppd and chat are the platform's dial-up service; without them there is none.
    return PppdService::Open(DefaultPppdPaths(), systemError);
}

std::string MissingServiceText() {
    if (const char* socket = std::getenv(kSandboxSocketVariable); socket && *socket) {
        int error = 0;
        if (SandboxService::Connect(socket, &error)) return {};
        return "전화접속 샌드박스 서비스가 응답하지 않습니다: " + std::string(socket);
    }
    const PppdPaths paths = DefaultPppdPaths();
    return PppdProblemText(FindPppdProblem(paths), paths);
}

}  // namespace platform::dialup
