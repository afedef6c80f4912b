/*
 * Holds one session's key state and passes each operation to the packet, file, RSA and DES
 * helpers. LoadServerKey sets the server key. MakeSessionKey or UseSessionKey sets the session key
 * and loads its SEED schedule into seed_. SealSessionKey needs both keys and leaves its result in
 * envelope_, while packets and files need only the schedule. Each result stays in the object until
 * the next call of the same kind, which clears it first.
 */
#include "keelbox/crypto/session_cipher.h"

#include <algorithm>
#include <array>

#include "keelbox/crypto/cbc.h"
#include "keelbox/crypto/des.h"
#include "keelbox/crypto/file_cipher.h"
#include "keelbox/crypto/packet_cipher.h"
#include "keelbox/crypto/server_key.h"

namespace keelbox {

CSessionCipher::CSessionCipher(RandomSource& random) : random_(random) {}

CSessionCipher::~CSessionCipher() {
    SecureZero(session_key_.data(), session_key_.size());
}

bool CSessionCipher::LoadServerKey(std::span<const std::uint8_t> key) {
    server_key_ = ParseServerKey(key);
    return server_key_.has_value();
}

bool CSessionCipher::MakeSessionKey() {
    // On any failure the key bytes are wiped and the schedule is cleared, so HasSessionKey reports
    // false instead of a half-made key.
    if (random_.Fill(session_key_) && seed_.SetKey(session_key_)) return true;
    SecureZero(session_key_.data(), session_key_.size());
    seed_.Clear();
    return false;
}

bool CSessionCipher::UseSessionKey(std::span<const std::uint8_t> key) {
    // The old key is wiped first, so a rejected key leaves no key bytes behind; the new bytes are
    // copied only after SetKey has accepted them.
    SecureZero(session_key_.data(), session_key_.size());
    if (!seed_.SetKey(key)) return false;
    std::copy(key.begin(), key.end(), session_key_.begin());
    return true;
}

bool CSessionCipher::SealSessionKey() {
    envelope_.clear();
    if (!server_key_ || !seed_.HasKey()) return false;
    std::array<std::uint8_t, kDesKeySize + kDesIvSize> des_material;
    // Wipes the DES key and IV on every return path below.
    struct Wipe {
        std::array<std::uint8_t, kDesKeySize + kDesIvSize>& bytes;
        ~Wipe() { SecureZero(bytes.data(), bytes.size()); }
    } wipe{des_material};
    if (!random_.Fill(des_material)) return false;
    const auto des_key = std::span(des_material).first<kDesKeySize>();
    const auto iv = std::span(des_material).last<kDesIvSize>();

    auto encrypted_key = RsaEncryptPkcs1v15(*server_key_, des_key, random_);
    Des des;
    if (!encrypted_key || !des.SetKey(des_key)) return false;
    auto sealed = CbcPkcs5Encrypt(des, iv, session_key_);
    if (!sealed || sealed->size() != kSealedKeySize) return false;

    // With a 1024-bit modulus the envelope is 128 + 8 + 24 = 160 bytes.
    envelope_.reserve(encrypted_key->size() + kDesIvSize + kSealedKeySize);
    envelope_.insert(envelope_.end(), encrypted_key->begin(), encrypted_key->end());
    envelope_.insert(envelope_.end(), iv.begin(), iv.end());
    envelope_.insert(envelope_.end(), sealed->begin(), sealed->end());
    return true;
}

bool CSessionCipher::EncryptPacket(std::span<const std::uint8_t> plaintext) {
    encrypted_.clear();
    auto packet = SeedEncryptPacket(seed_, plaintext);
    if (!packet) return false;
    encrypted_ = std::move(*packet);
    return true;
}

bool CSessionCipher::DecryptPacket(std::span<const std::uint8_t> packet) {
    decrypted_.clear();
    auto plain = SeedDecryptPacket(seed_, packet);
    if (!plain) return false;
    decrypted_ = std::move(*plain);
    return true;
}

int CSessionCipher::EncryptFile(const std::string& path, std::string& message) const {
    return SeedEncryptFile(seed_, path, message);
}

int CSessionCipher::DecryptFile(const std::string& path, std::string& message) const {
    return SeedDecryptFile(seed_, path, message);
}

}  // namespace keelbox
