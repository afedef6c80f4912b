#pragma once
// Small text, padding and date helpers the document builder and readers share.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace wardbank {

// True when the text is not empty and holds only the digits 0 to 9.
bool IsAllDigits(const QString& text);

// The text without any occurrence of c.
QString StripChar(const QString& text, QChar c);

// count blanks / count "0" characters (none for a count below 1).
QString Spaces(int count);
QString Zeros(int count);

// The whole-character rule. Widths count CP949 bytes, but a longer text is cut to at most
// width bytes without ever splitting a two-byte character (a cut character leaves a filler
// in its place, so the result is always exactly width bytes); a shorter one is filled on the
// right when leftAlign, else on the left, with blanks (PadText) or "0" (PadZero).
// Records sent to the bank follow the other, byte rule, which may split a character at the
// field's end: they are written with platform::text::TextField and NumberField
// (platform/text/fixed_width.h), never with these.
QString PadText(const QString& text, int width, bool leftAlign);
QString PadZero(const QString& text, int width, bool leftAlign);

// YYMMDD: 90..99 give 19xx, else 20xx; a part that is not a number counts as 0 (year) or 1
// (month, day). Empty text, text that is not a number above 0, or parts that form no date
// give 1990-01-01.
QDate DecodeDateYYMMDD(const QString& text);

// YYYYMMDD. Empty text or eight (or more) zeros give 1990-01-01. Text that is not a number,
// is shorter than 8, or whose parts form no date, is an error: nothing is returned.
std::optional<QDate> DecodeDateYYYYMMDD(const QString& text);

// HHMMSS, each part 0 when not a number. Empty text or text that is not a non-negative
// number gives midnight; parts that form no time are an error: nothing is returned.
std::optional<QTime> DecodeTimeHHMMSS(const QString& text);

}  // namespace wardbank
