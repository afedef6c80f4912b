#pragma once
// The integer outcomes of the library: the frame codes every export may return, the results
// of the send and receive stages, and the session error codes with their messages.

#include <string>
#include <string_view>

namespace keelbox {

// Frame codes.
inline constexpr int kRootEmpty = -777;
inline constexpr int kPasswordRefused = -888;
inline constexpr int kThreadInitFailed = -880;
inline constexpr int kWindowFailed = -889;

// SendResult: n >= 1 files sent, 0 nothing merged, else one of these.
namespace send_result {
inline constexpr int kNoLoginId = -10;
inline constexpr int kNoSendDir = -20;
inline constexpr int kHeaderGenerationFailed = -30;
inline constexpr int kHeaderCheckFailed = -40;
inline constexpr int kMergeFailed = -50;
inline constexpr int kCompressionFailed = -60;
inline constexpr int kHostSettingsMissing = -666;
inline constexpr int kTransferFailed = -1;
inline constexpr int kNeverBegan = -999;
}  // namespace send_result

// ReceiveResult: n >= 1 documents split, 0 nothing waited, else one of these.
namespace receive_result {
inline constexpr int kTransferFailed = -1;
inline constexpr int kSplitFailed = -10;
inline constexpr int kNeverBegan = -999;
}  // namespace receive_result

// Result of a result-list run.
namespace list_result {
inline constexpr int kDone = 1;
inline constexpr int kFailed = -1;
inline constexpr int kNeverBegan = -999;
}  // namespace list_result

// SessionError: a code of the TCP session with the socket error number kept with it and the
// text the server (or the dial-up service) gave.
struct SessionError {
    int code = 0;
    int socketError = 0;
    std::string text;
};

namespace session_error {
inline constexpr int kSuccess = 0;
inline constexpr int kNoNetwork = -2011;
inline constexpr int kConnectFailed = -2012;
inline constexpr int kReceiveFailed = -2013;
inline constexpr int kSendFailed = -2014;
inline constexpr int kDisconnected = -2015;
inline constexpr int kPacketTimeout = -2021;
inline constexpr int kNoPacketSize = -2022;
inline constexpr int kNoXmlPacket = -2023;
inline constexpr int kServerMessage = -2024;
inline constexpr int kNoNameTag = -2025;
inline constexpr int kUnknownPacket = -2026;
inline constexpr int kNoDialup = -2031;
inline constexpr int kNoDialupEntry = -2032;
inline constexpr int kDialupFailed = -2033;
inline constexpr int kNoSendFile = -2041;
inline constexpr int kEmptySendFile = -2042;
inline constexpr int kCannotCreateReceiveFile = -2043;
inline constexpr int kEmptyReceivedFile = -2044;
inline constexpr int kFileReceiveFailed = -2045;
inline constexpr int kRenameFailed = -2046;
inline constexpr int kNoServerKeySize = -2051;
inline constexpr int kServerKeyFailed = -2052;
inline constexpr int kSessionKeyFailed = -2053;
inline constexpr int kEncryptFailed = -2054;
inline constexpr int kDecryptFailed = -2055;
inline constexpr int kUserStopped = -2091;
inline constexpr int kHostTooSlow = -2092;
inline constexpr int kHostStalled = -2093;
}  // namespace session_error

// The user's message for a session error (UTF-8).
std::string SessionErrorMessage(const SessionError& error);

}  // namespace keelbox
