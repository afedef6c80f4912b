#pragma once
// The program's monthly log and the error list that imports leave for the user.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/clock/clock.h"

namespace wardbank {

// The log file of the month of `now`: programFolder + "YYYYMM.log".
QString LogFilePath(const QString& programFolder, const platform::clock::LocalDateTime& now);

// One log line (without its CR LF): "DD hh:nn:ss" then six blanks (normal) or " 에러 "
// (error), then the message.
QString LogLine(const platform::clock::LocalDateTime& now, const QString& message, bool error);

// Appends one line in CP949 with CR LF to the month's file in the program folder, creating
// it when missing. The month and the day come from one reading of the clock. Failures are
// ignored: logging never stops the caller.
void WriteLog(const QString& programFolder, const platform::clock::Clock& clock,
              const QString& message, bool error = false);

// Writes programFolder + "Temp/Error.txt" (creating Temp/ one level, errors ignored), one line
// per item: item + "   오류 : " + error, CP949 with CR LF, replacing the file. Then calls
// infoBox with "총 %d 건의 자료에서 오류가 발견되었습니다.\r\r자세한 내역은 파일 \"%s\"를
// 참조하시기 바랍니다." filled with the count and the full path. When the lists differ in
// length or the file cannot be written, returns false with a reason and shows nothing.
[[nodiscard]] bool SaveErrorList(const QString& programFolder, const QStringList& items,
                                 const QStringList& errors,
                                 const std::function<void(const QString&)>& infoBox,
                                 QString* failure = nullptr);

// The message SaveErrorList shows.
QString ErrorListMessage(int count, const QString& path);

}  // namespace wardbank
