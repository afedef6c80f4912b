// Encrypted packets arrive from the network: decryption must refuse what is malformed
// without touching memory outside the packet, and what it accepts must survive a round trip.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "keelbox/crypto/session_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::uint8_t key[16] = {0x47, 0x06, 0x48, 0x08, 0x51, 0xE6, 0x1B, 0xE8,
                                         0x5D, 0x74, 0xBF, 0xB3, 0xFD, 0x95, 0x61, 0x85};
    keelbox::CSessionCipher cipher;
    if (!cipher.UseSessionKey(key)) std::abort();
    if (!cipher.DecryptPacket(std::span<const std::uint8_t>(data, size))) return 0;

    const std::vector<std::uint8_t> plain(cipher.DecryptedPacket().begin(),
                                          cipher.DecryptedPacket().end());
    if (plain.size() >= size || (size - 1) % 16 != 0) std::abort();
    if (!cipher.EncryptPacket(plain) || cipher.EncryptedPacket().size() != size) std::abort();
    if (!cipher.DecryptPacket(cipher.EncryptedPacket())) std::abort();
    if (!std::equal(plain.begin(), plain.end(), cipher.DecryptedPacket().begin(),
                    cipher.DecryptedPacket().end()))
        std::abort();
    return 0;
}
