#pragma once
// The library keeps its texts as UTF-8 byte strings; Qt windows take them through this.

#include <QString>
#include <string_view>

namespace keelbox {

inline QString Q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace keelbox
