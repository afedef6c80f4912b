/*
 * Reads incoming bytes with a small state machine. ExpectPacket moves through Tag, Length and
 * Payload, and ExpectRaw goes straight to Raw. Each part collects in part_ until need_ bytes are
 * there. A finished unit moves to unit_ and stays in Complete until TakeUnit hands it out.
 */
#include "keelbox/session/packet_reader.h"

#include <algorithm>

#include "keelbox/session/packet_framing.h"

namespace keelbox {

void PacketReader::Begin(Phase phase, std::size_t need) {
    phase_ = phase;
    need_ = need;
    part_.clear();
    // Each part counts as a wait, so one packet raises WaitCount three times (tag, length,
    // payload).
    ++waits_;
}

void PacketReader::Complete() {
    unit_ = std::move(part_);
    part_.clear();
    phase_ = Phase::Complete;
    need_ = 0;
}

void PacketReader::ExpectPacket() {
    unit_.clear();
    Begin(Phase::Tag, kSizeTag.size());
}

void PacketReader::ExpectRaw(std::size_t count) {
    unit_.clear();
    Begin(Phase::Raw, count);
    // A zero-length run completes at once and never waits for input.
    if (count == 0) Complete();
}

void PacketReader::Reset() {
    phase_ = Phase::Idle;
    need_ = 0;
    part_.clear();
    unit_.clear();
}

bool PacketReader::Waiting() const {
    return phase_ == Phase::Tag || phase_ == Phase::Length || phase_ == Phase::Payload ||
           phase_ == Phase::Raw;
}

std::size_t PacketReader::Missing() const {
    return Waiting() ? need_ - part_.size() : 0;
}

std::size_t PacketReader::Feed(std::string_view bytes) {
    std::size_t used = 0;
    while (Waiting() && used < bytes.size()) {
        const std::size_t take = std::min(Missing(), bytes.size() - used);
        part_.append(bytes.substr(used, take));
        used += take;
        // The input ran out inside this part; what was taken stays in part_ until the next Feed.
        if (Missing() != 0) break;
        if (phase_ == Phase::Tag) {
            if (!IsSizeTag(part_)) {
                phase_ = Phase::Failed;
                break;
            }
            Begin(Phase::Length, kSizeDigits);
        } else if (phase_ == Phase::Length) {
            const auto length = UnpackPacketLength(part_);
            if (!length) {
                phase_ = Phase::Failed;
                break;
            }
            Begin(Phase::Payload, *length);
            // An empty payload, "size:0000000000", is complete without further bytes.
            if (*length == 0) Complete();
        } else {
            Complete();
        }
    }
    return used;
}

std::string PacketReader::TakeUnit() {
    std::string unit = std::move(unit_);
    unit_.clear();
    if (phase_ == Phase::Complete) phase_ = Phase::Idle;
    return unit;
}

}  // namespace keelbox
