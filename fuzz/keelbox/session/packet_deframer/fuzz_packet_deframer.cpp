// What the host sends is deframed by a resumable reader: fed whole or in pieces of any size
// it must reach the same result, and the session engine must take any bytes during the key
// exchange and the login without reading past them.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keelbox/crypto/session_cipher.h"
#include "keelbox/session/packet_reader.h"
#include "keelbox/session/session_engine.h"

namespace {

struct Outcome {
    keelbox::PacketReader::Phase phase;
    std::size_t used;
    std::string unit;
};

Outcome Deframe(std::string_view bytes, std::size_t piece) {
    keelbox::PacketReader reader;
    reader.ExpectPacket();
    std::size_t used = 0;
    while (used < bytes.size() && reader.Waiting()) {
        const std::size_t n = std::min(piece, bytes.size() - used);
        const std::size_t took = reader.Feed(bytes.substr(used, n));
        if (took > n) std::abort();
        used += took;
    }
    const auto phase = reader.GetPhase();
    return {phase, used, phase == keelbox::PacketReader::Phase::Complete ? reader.TakeUnit() : ""};
}

void RunEngine(std::string_view bytes, std::size_t piece, bool login) {
    keelbox::CSessionCipher cipher;
    keelbox::SessionEngine engine(cipher);
    engine.SetUser("user01", "secret", "/nonexistent-fuzz-folder");
    if (login) {
        engine.StartLogin();
    } else {
        engine.StartKeyExchange();
    }
    for (std::size_t used = 0; used < bytes.size() && engine.Busy(); used += piece) {
        while (engine.HasOutput())
            engine.ConsumeOutput(engine.Output().size());
        engine.Feed(bytes.substr(used, std::min(piece, bytes.size() - used)));
    }
    if (engine.Busy()) engine.OnTimeout();
    if (engine.Busy()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 17;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const Outcome whole = Deframe(bytes, bytes.size() + 1);
    const Outcome split = Deframe(bytes, piece);
    if (whole.phase != split.phase || whole.used != split.used || whole.unit != split.unit) {
        std::abort();
    }
    if (whole.phase == keelbox::PacketReader::Phase::Complete &&
        whole.unit.size() + 15 != whole.used) {
        std::abort();
    }
    RunEngine(bytes, piece, (data[0] & 0x80) != 0);
    return 0;
}
