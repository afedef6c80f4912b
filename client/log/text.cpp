#include "client/log/text.h"

#include "platform/text/cp949.h"

namespace wardbank {
namespace {

// CP949 bytes of one character (a code point; a pair of surrogates counts as one).
int CharWidth(const QString& text, qsizetype i, qsizetype* units) {
    QChar c = text.at(i);
    *units =
        (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    if (c.unicode() < 0x80) return 1;
    return static_cast<int>(platform::text::ByteWidth(text.mid(i, *units).toStdString()));
}

QString Pad(const QString& text, int width, bool leftAlign, QChar filler) {
    if (width <= 0) return {};
    QString kept;
    int used = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype units = 1;
        int w = CharWidth(text, i, &units);
        if (used + w > width) break;
        kept += text.mid(i, units);
        used += w;
        i += units;
    }
    QString fill(width - used, filler);
    return leftAlign ? kept + fill : fill + kept;
}

// The value of the digits of text[from, from+count), or nothing when that is not a number.
std::optional<int> PartNumber(const QString& text, int from, int count) {
    QString part = text.mid(from, count);
    if (!IsAllDigits(part)) return std::nullopt;
    return part.toInt();
}

// A whole text that is a decimal number above 0 (only digits; the helpers' callers get
// digits from fixed-width fields).
bool IsNumberAboveZero(const QString& text) {
    if (!IsAllDigits(text)) return false;
    for (QChar c : text)
        if (c != u'0') return true;
    return false;
}

const QDate kDefaultDate(1990, 1, 1);

}  // namespace

bool IsAllDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString StripChar(const QString& text, QChar c) {
    QString out = text;
    out.remove(c);
    return out;
}

QString Spaces(int count) {
    return count > 0 ? QString(count, u' ') : QString();
}
QString Zeros(int count) {
    return count > 0 ? QString(count, u'0') : QString();
}

QString PadText(const QString& text, int width, bool leftAlign) {
    return Pad(text, width, leftAlign, u' ');
}

QString PadZero(const QString& text, int width, bool leftAlign) {
    return Pad(text, width, leftAlign, u'0');
}

QDate DecodeDateYYMMDD(const QString& text) {
    if (!IsNumberAboveZero(text)) return kDefaultDate;
    int yy = PartNumber(text, 0, 2).value_or(0);
    int year = yy >= 90 ? 1900 + yy : 2000 + yy;
    int month = PartNumber(text, 2, 2).value_or(1);
    int day = PartNumber(text, 4, 2).value_or(1);
    QDate date(year, month, day);
    return date.isValid() ? date : kDefaultDate;
}

std::optional<QDate> DecodeDateYYYYMMDD(const QString& text) {
    if (text.isEmpty()) return kDefaultDate;
    // A cut date is an error, not a default: only eight zeros stand for "no date".
    if (!IsAllDigits(text) || text.size() < 8) return std::nullopt;
    if (!IsNumberAboveZero(text)) return kDefaultDate;
    QDate date(text.mid(0, 4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QTime> DecodeTimeHHMMSS(const QString& text) {
    if (!IsAllDigits(text)) return QTime(0, 0);  // empty, negative or not a number
    int h = PartNumber(text, 0, 2).value_or(0);
    int m = PartNumber(text, 2, 2).value_or(0);
    int s = PartNumber(text, 4, 2).value_or(0);
    QTime time(h, m, s);
    if (!time.isValid()) return std::nullopt;
    return time;
}

}  // namespace wardbank
