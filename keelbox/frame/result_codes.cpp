/*
 * Turns a SessionError into the user's UTF-8 message. Network failures append the socket error
 * number in parentheses; a few codes pass on the text the server or dial-up service gave.
 */
#include "keelbox/frame/result_codes.h"

#include <string>

namespace keelbox {
namespace {

// For example, "text" and 5 give "text(5)".
std::string WithNumber(std::string_view text, int number) {
    return std::string(text) + "(" + std::to_string(number) + ")";
}

}  // namespace

std::string SessionErrorMessage(const SessionError& error) {
    using namespace session_error;
    // The socket error is appended only for the four network codes below; the other codes ignore
    // it.
    const int n = error.socketError;
    switch (error.code) {
        case kSuccess:
            return "성공";
        case kNoNetwork:
            return WithNumber("TCP/IP 네트워크 설정이 되어있지 않습니다.", n);
        case kConnectFailed:
            return WithNumber("TCP 서버에 연결할 수 없습니다.", n);
        case kReceiveFailed:
            return WithNumber("데이터를 수신하는 중에 에러가 발생하였습니다.", n);
        case kSendFailed:
            return WithNumber("데이터를 전송하는 중에 에러가 발생하였습니다.", n);
        case kDisconnected:
            return "서버와 연결이 끊겼습니다.";
        case kPacketTimeout:
            return "패킷수신중에 시간초과 되었습니다.";
        case kNoPacketSize:
            return "수신된 패킷의 크기 데이터를 받지 못했습니다.";
        case kNoXmlPacket:
            return "XML PACKET 데이터를 받지 못했습니다.";
        // The server's text is returned unchanged, even when it is empty.
        case kServerMessage:
            return error.text;
        case kNoNameTag:
            return "XML PACKET 에 NAME tag가 없습니다.";
        case kUnknownPacket:
            return "서버에서 알수없는 패킷이 수신되었습니다.";
        case kNoDialup:
            return "전화접속 네트워크가 설치되어 있지 않습니다.";
        case kNoDialupEntry:
            return "전화접속 네트워크 항목명을 선택하지 않았습니다.";
        // The dial-up service's text is passed on as it came.
        case kDialupFailed:
            return error.text;
        case kNoSendFile:
            return "전송할 파일이 존재하지 않습니다.";
        case kEmptySendFile:
            return "전송할 파일이 비어 있습니다.";
        case kCannotCreateReceiveFile:
            return "저장할 파일을 생성할 수가 않습니다.(수신)";
        case kEmptyReceivedFile:
            return "수신된 파일이 비어 있습니다.";
        case kFileReceiveFailed:
            return "파일 수신중에 에러가 발생하였습니다.";
        case kRenameFailed:
            return "파일명을 변경하는중에 에러가 발생하였습니다.";
        case kNoServerKeySize:
            return "ServerKey Size에 값이 없습니다.";
        case kServerKeyFailed:
            return "ServerKey 수신중에 에러가 발생하였습니다.";
        case kSessionKeyFailed:
            return "SessionKey 생성중에 에러가 발생하였습니다.";
        case kEncryptFailed:
            return "데이터를 Encrypt중에 에러가 발생하였습니다.";
        case kDecryptFailed:
            return "데이터를 Decrypt중에 에러가 발생하였습니다.";
        case kUserStopped:
            return "사용자 요청으로 시스템이 종료되었습니다.";
        case kHostTooSlow:
            return "EDI 서버와 자료를 너무 느리게 주고받아 중단했습니다. 잠시 후 다시 "
                   "하십시오.";
        case kHostStalled:
            // Uses the fixed text only when the server sent none.
            return error.text.empty()
                       ? "EDI 서버가 자료를 주고받지 않아 중단했습니다. 잠시 후 다시 하십시오."
                       : error.text;
        default:
            // An unknown code is shown with the code itself, not the socket error: code -5 gives
            // "...(-5)".
            return WithNumber("알수없는 에러코드 입니다.", error.code);
    }
}

}  // namespace keelbox
