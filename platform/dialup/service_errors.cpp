// The service's texts for its own error numbers. The wording is this service's; callers show
// it as it stands.
#include <map>

#include "platform/dialup/dialup_service.h"

namespace platform::dialup {

// Looks the code up in a constant table that is built once, on the first call. The stored text is
// returned as it stands.
std::optional<std::string> ServiceErrorText(int code) {
    static const std::map<int, std::string> kTexts{
        {600, "작업이 아직 진행 중입니다."},
        {601, "연결 핸들이 올바르지 않습니다."},
        {603, "버퍼가 너무 작습니다."},
        {608, "장치가 존재하지 않습니다."},
        {617, "포트 또는 장치의 연결을 이미 끊고 있습니다."},
        {619, "원격 컴퓨터에 연결할 수 없어 연결에 사용된 포트를 닫았습니다."},
        {622, "전화번호부 파일을 열 수 없습니다."},
        {623, "이 연결의 전화번호부 항목을 찾을 수 없습니다."},
        {628, "연결이 완료되기 전에 원격 컴퓨터가 연결을 끊었습니다."},
        {629, "원격 컴퓨터가 연결을 끊었습니다."},
        {633, "모뎀이나 다른 연결 장치가 이미 사용 중이거나 올바르게 구성되지 않았습니다."},
        {638, "원격 서버가 제 시간에 응답하지 않아 요청 시간이 초과되었습니다."},
        {676, "전화 회선이 통화 중입니다."},
        {678, "원격 컴퓨터가 응답하지 않습니다."},
        {679, "캐리어를 감지할 수 없습니다."},
        {680, "발신음이 없습니다."},
        {691, "사용자 이름이나 암호가 올바르지 않아 원격 서버가 접속을 거부했습니다."},
        {709, "모뎀 또는 다른 연결 장치를 찾을 수 없습니다."},
        {711, "원격 액세스 서비스를 시작할 수 없습니다."},
        {718, "원격 컴퓨터가 제 시간에 PPP 협상에 응답하지 않았습니다."},
        {720, "원격 서버와 공통으로 쓸 수 있는 PPP 제어 프로토콜이 없습니다."},
        {734, "PPP 링크 제어 프로토콜이 종료되었습니다."},
        {777, "원격 컴퓨터의 모뎀이 고장 나서 연결할 수 없습니다."},
    };
    // Any code absent from the table, including zero and negative numbers, gives nothing.
    const auto it = kTexts.find(code);
    if (it == kTexts.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::dialup
