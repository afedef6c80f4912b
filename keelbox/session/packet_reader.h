#pragma once
// Resumable reader of what the host sends: a framed packet ("size:", ten digits, payload) or
// a run of raw bytes of known length. Bytes may arrive split anywhere; Feed takes only the
// bytes of the current unit and leaves the rest to the caller.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace keelbox {

class PacketReader {
public:
    // What the reader is waiting for. Each part of a packet is a wait of its own, with its
    // own time-out and its own error code.
    enum class Phase { Idle, Tag, Length, Payload, Raw, Complete, Failed };

    void ExpectPacket();
    void ExpectRaw(std::size_t count);
    void Reset();

    // Consumes bytes of the current unit; returns how many were taken.
    std::size_t Feed(std::string_view bytes);

    Phase GetPhase() const { return phase_; }
    bool Waiting() const;
    // Bytes still missing from the current part.
    std::size_t Missing() const;
    // Counts the waits begun so far; a caller restarts its time-out when this changes.
    std::uint64_t WaitCount() const { return waits_; }
    // The payload or raw bytes once complete; the reader then returns to Idle.
    std::string TakeUnit();

private:
    void Begin(Phase phase, std::size_t need);
    void Complete();

    Phase phase_ = Phase::Idle;
    std::size_t need_ = 0;
    std::string part_;
    std::string unit_;
    std::uint64_t waits_ = 0;
};

}  // namespace keelbox
