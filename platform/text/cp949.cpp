#include "platform/text/cp949.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace platform::text {
namespace {

// One converter per direction and thread: opening a converter costs far more than using it.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; on an illegal or cut sequence it stops and reports how many
    // input bytes were used, so the caller decides what replaces the bad byte.
    enum class Stop { Done, Illegal, Incomplete };
    Stop Run(std::string_view& in, std::string& out) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t src_left = in.size();
        char buffer[1024];
        Stop stop = Stop::Done;
        while (src_left > 0) {
            char* dst = buffer;
            std::size_t dst_left = sizeof buffer;
            std::size_t rc = iconv(handle_, &src, &src_left, &dst, &dst_left);
            out.append(buffer, dst - buffer);
            if (rc != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            stop = errno == EINVAL ? Stop::Incomplete : Stop::Illegal;
            break;
        }
        in.remove_prefix(in.size() - src_left);
        return stop;
    }

private:
    iconv_t handle_;
};

Converter& Encoder() {
    thread_local Converter c("CP949", "UTF-8");
    return c;
}

Converter& Decoder() {
    thread_local Converter c("UTF-8", "CP949");
    return c;
}

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::string ToCp949(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    if (IsAscii(utf8)) return std::string(utf8);
    while (!utf8.empty()) {
        if (Encoder().Run(utf8, out) == Converter::Stop::Done) break;
        out.push_back('?');
        // Some converters report the bad sequence after having consumed it already.
        if (utf8.empty()) break;
        std::size_t skip = Utf8SequenceLength(static_cast<unsigned char>(utf8.front()));
        utf8.remove_prefix(std::min(skip, utf8.size()));
    }
    return out;
}

std::string FromCp949(std::string_view cp949) {
    if (IsAscii(cp949)) return std::string(cp949);
    std::string out;
    out.reserve(cp949.size() * 3 / 2);
    while (!cp949.empty()) {
        Converter::Stop stop = Decoder().Run(cp949, out);
        if (stop == Converter::Stop::Done) break;
        if (stop == Converter::Stop::Incomplete) break;  // a character cut at the end: dropped
        out.append("\xEF\xBF\xBD");
        // glibc's CP949 decoder may consume an unassigned pair before it reports it.
        if (!cp949.empty()) cp949.remove_prefix(1);
    }
    return out;
}

std::size_t ByteWidth(std::string_view utf8) {
    if (IsAscii(utf8)) return utf8.size();
    return ToCp949(utf8).size();
}

std::string_view CutAtCharBoundary(std::string_view cp949, std::size_t max_bytes) {
    if (cp949.size() <= max_bytes) return cp949;
    std::size_t pos = 0;
    while (pos < max_bytes) {
        auto byte = static_cast<unsigned char>(cp949[pos]);
        std::size_t width = (byte >= 0x81 && byte <= 0xFE) ? 2 : 1;
        if (pos + width > max_bytes) break;
        pos += width;
    }
    return cp949.substr(0, pos);
}

bool IsAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

const std::string& Cp949Memo::ToCp949(std::string_view utf8) {
    if (IsAscii(utf8)) return ascii_.assign(utf8);
    key_.assign(utf8);
    auto it = converted_.find(key_);
    if (it == converted_.end()) it = converted_.emplace(key_, text::ToCp949(utf8)).first;
    return it->second;
}

}  // namespace platform::text
