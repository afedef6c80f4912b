#pragma once

#include <chrono>
// A small EDI host for the session tests: it runs one session on a connected descriptor with
// blocking reads and writes, using OpenSSL for its side of the key exchange (the private key
// opens the envelope) and for SEED under the session key. What it received is kept for the
// test to inspect.

#include <cstddef>
#include <string>
#include <vector>

#include "tests/keelbox/crypto/openssl_oracle.h"

namespace keelbox::test {

struct HostScript {
    const RsaKeyPair* key = nullptr;
    // Plain content handed out for a message or result-list request; empty: "NOMESSAGE".
    std::string deliverContent;
    std::string deliverName = "EDI00001.DAT";
    // FILESIZE announced for the delivered file instead of its real size, when not empty.
    std::string announcedSize;
    // Only this many bytes of the encrypted file go out; then the host waits for the client
    // to hang up.
    std::size_t stallAfter = static_cast<std::size_t>(-1);
    // When set, the encrypted file goes out one byte at a time with this pause between bytes,
    // as a host that trickles; the host stops as soon as the client hangs up.
    std::chrono::milliseconds tricklePause{0};
    // When set, the uploaded file is taken 256 bytes at a time with this pause between
    // reads, through a small receive buffer, as a host that reads slowly; the host stops as
    // soon as the client hangs up.
    std::chrono::milliseconds uploadReadPause{0};
    // Accepts the connection but never answers.
    bool silent = false;

    // What the host saw.
    std::vector<std::string> documents;  // every request, decrypted
    std::string uploadedName;
    std::string uploadedContent;  // the sent file, decrypted
    std::string uploadedSizeText;
    bool sessionKeyOpened = false;
    bool finished = false;  // logout answered
};

// Runs the session on fd until logout or until the client hangs up; closes nothing.
void RunHost(int fd, HostScript& script);

// The host's SEED packet format: 0x80 + p, then the padded plaintext block by block.
std::string HostEncrypt(const std::string& sessionKey, const std::string& plain);
std::string HostDecrypt(const std::string& sessionKey, const std::string& cipher);

// Text of one element found the simple way the host reads documents.
std::string HostElement(const std::string& document, const std::string& name);

}  // namespace keelbox::test
