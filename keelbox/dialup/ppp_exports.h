#pragma once
// What ConnectPPP and DisconnectPPP do inside the export frame: open or close the dial-up
// connection of one entry and say the outcome in a message box. Neither deletes its entry.

#include <cstdint>
#include <string_view>

#include "keelbox/dialup/dialup_link.h"
#include "keelbox/frame/frame.h"

namespace keelbox {

inline constexpr std::string_view kPppSettingsMissing = "먼저 PPP접속 설정을 확인하시기 바랍니다.";
inline constexpr std::string_view kPppConnected = "PPP서버에 연결이 성공되었습니다.";
inline constexpr std::string_view kNoPppConnection = "연결된 PPP접속이 없습니다.";
inline constexpr std::string_view kPppDisconnected = "PPP접속이 단절되었습니다.";

inline constexpr int kPppDone = 1;
inline constexpr int kPppServiceMissing = -666;
inline constexpr int kPppSettingsIncomplete = -777;
inline constexpr int kPppDialFailed = -888;  // also: another entry's connection is active

// The entry index of an export: the given one, or "PPP-SCRIPT" (default 0) when below 0.
std::int64_t PppEntryIndex(const Settings& settings, int index);

int ConnectPpp(CallContext& context, int index, DialupLink& link);
int DisconnectPpp(CallContext& context, int index, DialupLink& link);

}  // namespace keelbox
