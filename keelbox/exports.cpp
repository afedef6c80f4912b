// The C exports of the library. Each one runs the frame and catches everything: no exception
// ever reaches the caller.

#include <cstring>
#include <string>

#include "interfaces/crunchlib.h"
#include "interfaces/keelbox.h"
#include "keelbox/dialup/ppp_exports.h"
#include "keelbox/flows/tcp_flows.h"
#include "keelbox/flows/transfer_dialog.h"
#include "keelbox/frame/frame.h"
#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/qt_view.h"
#include "keelbox/library.h"
#include "keelbox/receive/registry_update.h"
#include "keelbox/results/result_list_dialog.h"
#include "keelbox/setup/daily_log_window.h"
#include "keelbox/setup/modem_settings_window.h"
#include "keelbox/setup/user_settings_window.h"
#include "platform/text/cp949.h"

using namespace keelbox;

namespace {

// One ZipUnzip entry serves both directions, and its mode argument tells them apart.
TransferServices Services() {
    TransferServices services;
    services.zip = &ZipUnzip;
    services.unzip = &ZipUnzip;
    return services;
}

// Runs the frame around one operation window; any escaping exception counts as a window that
// could not be made.
int RunInFrame(const char* root, const OperationWindow& window, const FrameOptions& options = {}) {
    // The view and the frame are made anew for each call; the outer catch covers their
    // construction and Run itself.
    try {
        Library& library = TheLibrary();
        QtView view;
        Frame frame(library.state, view, library.thread, OpenUserRegistry);
        return frame.Run(root, options, [&](CallContext& context) -> std::optional<int> {
            // A throwing window is handed back to Run as an empty result instead of unwinding
            // through it.
            try {
                return window(context);
            } catch (...) {
                return std::nullopt;
            }
        });
    } catch (...) {
        return kWindowFailed;
    }
}

// A transfer window of the kind; which of its two results the export returns.
enum class Pick { Send, Receive };

int RunTransfer(const char* root, OpKind kind, Pick pick,
                const ReceiveConditions* overrides = nullptr) {
    // overrides is null for every export except ReReceiveEx.
    return RunInFrame(root, [&](CallContext& context) -> std::optional<int> {
        auto outcome = RunTransferWindow(context, kind, Services(), overrides);
        // A window that could not be made gives nothing, whichever result was picked.
        if (!outcome) return std::nullopt;
        return pick == Pick::Send ? outcome->sendResult : outcome->receiveResult;
    });
}

int ShowResultList(const char* root, ResultListKind kind) {
    return RunInFrame(root, [&](CallContext& context) {
        // The list window can start a transfer of the fetch kind; the fetch value is cast straight
        // to an OpKind, and the transfer's results are dropped.
        FetchRunner runner = [&context](ListFetch fetch) {
            RunTransferWindow(context, static_cast<OpKind>(fetch), Services());
        };
        return ShowResultListWindow(context, kind, runner);
    });
}

std::string TextOrEmpty(const char* text) {
    // A null text becomes an empty string, since std::string cannot be built from a null pointer.
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

// Send returns the send result of a send-only transfer window.
extern "C" KEELBOX_API int KEELBOX_CALL Send(const char* root) {
    return RunTransfer(root, OpKind::Send, Pick::Send);
}

extern "C" KEELBOX_API int KEELBOX_CALL LastSendStage(void) {
    // Reads the library's last send stage directly, without entering a root or running the frame.
    return int(keelbox::LastSendStage());
}

extern "C" KEELBOX_API int KEELBOX_CALL Receive(const char* root) {
    return RunTransfer(root, OpKind::Receive, Pick::Receive);
}

extern "C" KEELBOX_API int KEELBOX_CALL SendReceive(const char* root, int* sendResult,
                                                    int* receiveResult) {
    TransferOutcome outcome{};
    // The lambda stores both results and returns 1 as a marker that the window ran.
    const int code = RunInFrame(root, [&](CallContext& context) -> std::optional<int> {
        auto result = RunTransferWindow(context, OpKind::SendReceive, Services());
        if (!result) return std::nullopt;
        outcome = *result;
        return 1;
    });
    // Any other code from the frame is passed on and the output pointers are left untouched;
    // either pointer may be null.
    if (code != 1) return code;
    if (sendResult != nullptr) *sendResult = outcome.sendResult;
    if (receiveResult != nullptr) *receiveResult = outcome.receiveResult;
    return 1;
}

extern "C" KEELBOX_API int KEELBOX_CALL ReReceive(const char* root) {
    return RunTransfer(root, OpKind::ReReceive, Pick::Receive);
}

extern "C" KEELBOX_API int KEELBOX_CALL ReReceiveEx(const char* root, const char* documentName,
                                                    const char* partnerId, int mode, int fromYear,
                                                    int fromMonth, int fromDay, int fromHour,
                                                    int fromMinute, int /*unused*/, int toYear,
                                                    int toMonth, int toDay, int toHour,
                                                    int toMinute) {
    ReceiveConditions overrides;
    // The times are passed on as given, without range checks; the argument between fromMinute and
    // toYear is ignored.
    overrides.from = ConditionTime{fromYear, fromMonth, fromDay, fromHour, fromMinute};
    overrides.to = ConditionTime{toYear, toMonth, toDay, toHour, toMinute};
    // Both texts are cut to their limits; a null pointer gives an empty condition.
    overrides.partnerId = TextOrEmpty(partnerId).substr(0, kPartnerIdLimit);
    overrides.documentName = TextOrEmpty(documentName).substr(0, kDocumentNameLimit);
    // Mode 1 runs a normal receive under these conditions; any other value runs a re-receive.
    const OpKind kind = mode == 1 ? OpKind::Receive : OpKind::ReReceive;
    return RunTransfer(root, kind, Pick::Receive, &overrides);
}

// Both no-dialog result exports return the receive result of their transfer.
extern "C" KEELBOX_API int KEELBOX_CALL ResultReceiveNoDlg(const char* root) {
    return RunTransfer(root, OpKind::ResultAll, Pick::Receive);
}

extern "C" KEELBOX_API int KEELBOX_CALL GetResultReceiveNoDlg(const char* root) {
    return RunTransfer(root, OpKind::ReceiptAll, Pick::Receive);
}

extern "C" KEELBOX_API int KEELBOX_CALL ResultReceive(const char* root) {
    return ShowResultList(root, ResultListKind::Delivery);
}

extern "C" KEELBOX_API int KEELBOX_CALL GetResultReceive(const char* root) {
    return ShowResultList(root, ResultListKind::Receipt);
}

extern "C" KEELBOX_API int KEELBOX_CALL Login_NoneVisual(const char* userId, const char* password,
                                                         const char* folder,
                                                         const char* hostAddress, const char* port,
                                                         const char* hostDisplayName,
                                                         const char* timeout) {
    try {
        Library& library = TheLibrary();
        // This export runs no frame, so it initialises library.thread itself and releases it after
        // the check.
        if (!library.thread.Initialise()) return kThreadInitFailed;
        const auto portNumber = CEdiSocket::PortFromText(TextOrEmpty(port));
        // A port text that does not parse gives -2, the same code as a failed login.
        if (!portNumber) return -2;
        CEdiSocket socket;
        // The caller's texts are CP949: the user and password go to the host as they are;
        // the display name joins the library's own (UTF-8) status texts.
        socket.SetHost(TextOrEmpty(hostAddress), *portNumber,
                       platform::text::FromCp949(TextOrEmpty(hostDisplayName)),
                       CEdiSocket::TimeoutFromText(TextOrEmpty(timeout)));
        socket.SetAppTypeCode(library.state.appTypeCode);
        socket.SetUser(TextOrEmpty(userId), TextOrEmpty(password),
                       PathFromCp949(TextOrEmpty(folder)));
        // The result is kept so that the thread is released before it is returned.
        const int result = RunLoginCheck(socket) ? 1 : -2;
        library.thread.Release();
        return result;
    } catch (...) {
        // Any exception also reads as a failed login.
        return -2;
    }
}

// The caller's buffer must hold the login ID plus 22 bytes.
extern "C" KEELBOX_API int KEELBOX_CALL GetRegInfo(const char* root, char* out) {
    try {
        Library& library = TheLibrary();
        QtView view;
        Frame frame(library.state, view, library.thread, OpenUserRegistry);
        // A root that cannot be entered returns the frame's code and writes nothing to out.
        if (auto code = frame.EnterRoot(root)) return *code;
        std::string text;
        int result = RegInfoText(frame.CurrentSettings(), &text);
        // The copy includes the terminating NUL; with out null, only the code is returned.
        if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
        return result;
    } catch (...) {
        // Any exception is reported as kRootEmpty.
        return kRootEmpty;
    }
}

extern "C" KEELBOX_API int KEELBOX_CALL RegistryUpdate(const char* root, char* out) {
    // out is captured by value and handed to the registry update as it is.
    return RunInFrame(root, [out](CallContext& context) -> std::optional<int> {
        return RunRegistryUpdate(context, out);
    });
}

extern "C" KEELBOX_API int KEELBOX_CALL Upgrade(const char* root, char* out) {
    // Upgrade is another name for RegistryUpdate.
    return RegistryUpdate(root, out);
}

namespace {

// The frame's steps 1 to 4 around a dial-up operation, without a window of its own: its
// message boxes stay above every other window.
int RunDialupExport(const char* root, int (*operation)(CallContext&, int, DialupLink&), int index) {
    try {
        Library& library = TheLibrary();
        QtView view;
        view.SetTopMost(true);
        Frame frame(library.state, view, library.thread, OpenUserRegistry);
        FrameOptions options;
        // Thread initialisation is left out of the frame's steps for dial-up calls.
        options.initialiseThread = false;
        return frame.Run(root, options, [&](CallContext& context) -> std::optional<int> {
            try {
                // Each call gets a fresh DialupLink that lives only while the operation runs.
                DialupLink link;
                return operation(context, index, link);
            } catch (...) {
                return std::nullopt;
            }
        });
    } catch (...) {
        return kWindowFailed;
    }
}

}  // namespace

extern "C" KEELBOX_API int KEELBOX_CALL ConnectPPP(const char* root, int index) {
    // Connect and disconnect share the same frame path; only the operation differs.
    return RunDialupExport(root, &ConnectPpp, index);
}

extern "C" KEELBOX_API int KEELBOX_CALL DisconnectPPP(const char* root, int index) {
    return RunDialupExport(root, &DisconnectPpp, index);
}

extern "C" KEELBOX_API int KEELBOX_CALL EnvSetup(const char* root) {
    FrameOptions options;
    // A window that could not be made returns 0, the same as a cancelled one.
    options.windowFailedResult = 0;
    return RunInFrame(
        root,
        [](CallContext& context) -> std::optional<int> {
            return RunUserSettingsWindow(context.settings, context.view, nullptr) ? 1 : 0;
        },
        options);
}

// The modem settings window: 1 closed with OK, 0 cancelled or not made.
extern "C" KEELBOX_API int KEELBOX_CALL CommSetup(const char* root) {
    FrameOptions options;
    options.windowFailedResult = 0;
    return RunInFrame(
        root,
        [](CallContext& context) -> std::optional<int> {
            return RunModemSettingsWindow(context.settings, context.view, nullptr) ? 1 : 0;
        },
        options);
}

// The viewers need no per-thread set-up beyond the application object their windows need.
namespace {

int RunViewerExport(const char* root, void (*viewer)(const Settings&, View&, QWidget*)) {
    FrameOptions options;
    // No thread initialisation is done, and a window that could not be made returns 0.
    options.initialiseThread = false;
    options.windowFailedResult = 0;
    return RunInFrame(
        root,
        [viewer](CallContext& context) -> std::optional<int> {
            // Without a GUI application the viewer is not shown, and the export gives
            // windowFailedResult, which is 0.
            if (!EnsureGuiApplication()) return std::nullopt;
            viewer(context.settings, context.view, nullptr);
            // The viewer returns nothing, so 1 only says that it was shown and closed.
            return 1;
        },
        options);
}

}  // namespace

// The notice of the result folder: 1 after the viewer closed, 0 when it could not be made.
extern "C" KEELBOX_API int KEELBOX_CALL Information(const char* root) {
    return RunViewerExport(root, &RunNoticeViewer);
}

// The daily-log list of the result folder: as Information.
extern "C" KEELBOX_API int KEELBOX_CALL LogDisplay(const char* root) {
    return RunViewerExport(root, &RunDailyLogWindow);
}
