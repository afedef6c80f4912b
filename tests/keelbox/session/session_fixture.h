#pragma once
// Shared pieces of the session tests: a repeatable random source (so a session can be run
// again byte for byte), the host's key pair, scratch folders and host-side document builders.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "keelbox/crypto/random.h"
#include "keelbox/session/packet_framing.h"
#include "platform/text/cp949.h"
#include "tests/keelbox/crypto/openssl_oracle.h"

namespace keelbox::test {

// xorshift bytes from a fixed seed: the same seed gives the same session key and envelope.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed | 1) {}
    bool Fill(std::span<std::uint8_t> out) override {
        for (auto& b : out) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            b = static_cast<std::uint8_t>(state_ >> 24);
        }
        return true;
    }

private:
    std::uint64_t state_;
};

inline const RsaKeyPair& HostKey() {
    static const RsaKeyPair pair(1024);
    return pair;
}

inline std::filesystem::path ScratchDir(const std::string& name) {
    const char* root = std::getenv("WB_TEST_SCRATCH");
    std::filesystem::path dir =
        std::filesystem::path(root ? root : "/tmp/keelbox-session-test") / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Host replies as framed packets (never encrypted here).
inline std::string HostPacket(const std::string& body) {
    return PackPacket("<?xml version=\"1.0\" encoding=\"KSC5601\"?>\r\n" + body);
}
inline std::string HostAck(const std::string& type, const std::string& code,
                           const std::string& utf8Msg) {
    return HostPacket("<ACK>\n\t<TYPE>" + type + "</TYPE>\n\t<CODE>" + code + "</CODE>\n\t<MSG>" +
                      platform::text::ToCp949(utf8Msg) + "</MSG>\n</ACK>");
}
inline std::string HostNamed(const std::string& name, const std::string& file,
                             const std::string& size) {
    return HostPacket("<REPLY><TYPE>ACK</TYPE><NAME>" + name + "</NAME><FILENAME>" + file +
                      "</FILENAME><FILESIZE>" + size + "</FILESIZE></REPLY>");
}

}  // namespace keelbox::test
