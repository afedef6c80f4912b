#pragma once
// The four exchanges a transfer run makes over TCP, each on its own connection: send the
// merged send file, fetch the received batch, fetch the delivery results, fetch the receipt
// results. Each reports its percentage and status lines, logs out and closes at its end, and
// gives 0 (done), 100 (nothing waits) or the session error.

#include <filesystem>
#include <functional>
#include <string>

#include "keelbox/frame/result_codes.h"
#include "keelbox/session/documents.h"
#include "keelbox/session/edi_socket.h"
#include "keelbox/session/session_progress.h"

namespace keelbox {

inline constexpr int kFlowDone = 0;
inline constexpr int kFlowNothingWaits = 100;

struct FlowResult {
    int code = kFlowDone;  // kFlowDone, kFlowNothingWaits or a session error code
    SessionError error;    // the error behind a failure

    bool Failed() const { return code != kFlowDone && code != kFlowNothingWaits; }
};

// What a flow needs besides its socket: where the progress goes and whether the user has
// asked to stop.
struct FlowEnvironment {
    SessionProgress& progress;
    std::function<bool()> cancelled;
};

// The names the fetched files get in their folders.
inline constexpr std::string_view kDeliveryListName = "RPTEDI";
inline constexpr std::string_view kReceiptListName = "RPTRECV";

// Sends "SENDFILE.TMP" of the socket's folder. Relies on the socket's waits for cancelling.
FlowResult RunSendFlow(CEdiSocket& socket, FlowEnvironment& env,
                       const std::filesystem::path& sendFile);
// Fetches the waiting documents as "EDIBATCH" and acknowledges them.
FlowResult RunReceiveFlow(CEdiSocket& socket, FlowEnvironment& env, const RequestFields& fields);
FlowResult RunDeliveryResultsFlow(CEdiSocket& socket, FlowEnvironment& env,
                                  const RequestFields& fields);
FlowResult RunReceiptResultsFlow(CEdiSocket& socket, FlowEnvironment& env,
                                 const RequestFields& fields);

// Connect, key exchange, login, logout: true when every step went through. The socket is
// closed either way.
bool RunLoginCheck(CEdiSocket& socket);

}  // namespace keelbox
