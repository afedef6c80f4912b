/*
 * Picks what a modem call needs before its script runs. ModemScriptName joins an operation part
 * from OperationPart with a network suffix that NetworkOf chooses from the stored CP949 network
 * value. ModemScriptPath then looks that name up in the script folder without regard to letter
 * case. TransferRefusalText and TransferStallText turn serial-layer transfer states into user
 * messages, and ModemPortOf maps the configured port name and speed to a device and a framing
 * text.
 */
#include "keelbox/flows/modem_call.h"

#include <array>
#include <chrono>

#include "keelbox/frame/message_router.h"
#include "platform/fs/fs.h"
#include "platform/serial/port_names.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

// The networks a stored value can name; None means no script applies and the name comes out empty.
enum class Network { Leased, HighSpeed, Number901, Number908, Default901, None };

// The script's operation part of the name.
std::string OperationPart(OpKind kind, bool filesPrepared, ModemNetwork network) {
    // Receipt-list kinds fall to the default and return empty, which makes ModemScriptName return
    // empty as well.
    switch (kind) {
        case OpKind::Send:
            return "SEND";
        case OpKind::Receive:
        case OpKind::ReReceive:
            return "RECV";
        case OpKind::SendReceive:
            // Without files the first run only receives; the second always runs both.
            return filesPrepared || network == ModemNetwork::Secondary ? "SDRV" : "RECV";
        case OpKind::ResultSelect:
        case OpKind::ResultAll:
            return "RSLT";
        default:
            return {};
    }
}

// The two fixed-line values are recognised on either run; the primary run knows only one dial
// number and the secondary run two others, so "<16009008>" on the primary run gives None.
Network NetworkOf(const std::string& value, ModemNetwork run, OpKind kind) {
    using platform::text::ToCp949;
    // The literals are converted to CP949 so they compare byte for byte with the stored value.
    if (value == ToCp949("<전용선>")) return Network::Leased;
    if (value == ToCp949("<고속망>")) return Network::HighSpeed;
    if (run == ModemNetwork::Primary)
        return value == "<16009001>" ? Network::Number901 : Network::None;
    if (value == "<16009008>") return Network::Number908;
    // The fourth value of the secondary network: the send alone is named differently.
    const char* fourth = kind == OpKind::Send ? "DEF_16009001" : "<16009001>";
    return value == fourth ? Network::Default901 : Network::None;
}

}  // namespace

// Example: SendReceive on the primary run with "<16009001>" and no prepared files gives
// "RECV_901.SCR"; with files it gives "SDRV_901.SCR".
std::string ModemScriptName(OpKind kind, ModemNetwork network, const std::string& networkValue,
                            bool filesPrepared) {
    const std::string operation = OperationPart(kind, filesPrepared, network);
    if (operation.empty()) return {};
    switch (NetworkOf(networkValue, network, kind)) {
        case Network::Leased:
            return operation + "_LEA.SCR";
        case Network::HighSpeed:
            return operation + "_HII.SCR";
        case Network::Number901:
        case Network::Default901:
            return operation + "_901.SCR";
        case Network::Number908:
            // One script serves every operation on that network.
            return "SEND_DIA.SCR";
        case Network::None:
            break;
    }
    return {};
}

std::filesystem::path ModemScriptPath(const std::filesystem::path& folder,
                                      const std::string& name) {
    // With no script name there is nothing to look up, and the caller gets the folder itself back.
    if (name.empty()) return folder;
    // A file whose name differs only in letter case is returned; otherwise the plain joined path
    // is returned even when no file exists there.
    if (std::optional<std::filesystem::path> found = platform::fs::FindFileNoCase(folder, name))
        return *found;
    return folder / name;
}

std::string TransferRefusalText(platform::serial::Protocol protocol, bool sending, int state,
                                const std::string& reason) {
    namespace serial = platform::serial;
    if (state == serial::kTransferUnconfined) {
        return Format(
            "이 컴퓨터의 커널에는 받는 파일이 받는 폴더 밖에 쓰이지 않게 막는 기능(Landlock "
            "또는 일반 사용자의 사용자 네임스페이스)이 없어 파일을 받을 수 없습니다. 둘 중 "
            "하나를 켜십시오. (%s)",
            reason.c_str());
    }
    if (state != serial::kTransferNoProgram)
        return Format("파일전송을 시작할 수 없습니다. (%s)", reason.c_str());
    // Zmodem uses separate send and receive programs from the lrzsz package; any other protocol is
    // reported as needing gkermit.
    const bool zmodem = protocol == serial::Protocol::Zmodem;
    const char* program = zmodem ? (sending ? "sz" : "rz") : "gkermit";
    return Format("파일전송 프로그램(%s)이 설치되어 있지 않습니다. %s 패키지를 설치하십시오.",
                  program, zmodem ? "lrzsz" : "gkermit");
}

std::string TransferStallText(int state, const platform::serial::TransferLimits& limits) {
    if (state == platform::serial::kTransferTooSlow)
        return "회선의 전송 속도가 너무 느려 파일전송을 중단했습니다. 잠시 후 다시 하십시오.";
    // duration_cast truncates toward zero, so a silence limit of 90.5 seconds is reported as 90.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.silence).count();
    return Format("회선에서 %lld초 동안 자료가 오가지 않아 파일전송을 중단했습니다.",
                  static_cast<long long>(seconds));
}

std::optional<ModemPort> ModemPortOf(const ModemSettings& modem) {
    const std::optional<int> number = platform::serial::PortNumberOf(modem.port);
    if (!number) return std::nullopt;
    // An unset speed falls back to 9600, giving the framing "9600,n,8,1".
    std::string speed = modem.speed.empty() ? "9600" : modem.speed;
    // The settings offer the modem speeds 14400 and 28800, which a terminal line does not
    // have; the line then runs at the next speed above, which the modem takes as well.
    if (speed == "14400") speed = "19200";
    if (speed == "28800") speed = "38400";
    return ModemPort{platform::serial::DeviceOfPort(*number), speed + ",n,8,1"};
}

}  // namespace keelbox
