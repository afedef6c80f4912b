#pragma once
// The delivery-result and receipt-result lists: fixed records of 90 bytes, CP949.
//
//   0  4  sequence number        42 10 receive time YYMMDDhhmm (blank until fetched)
//   4  7  document name          52  1 blank
//  11  9  "텍스트" or "이진"       53  9 number of fetches, left-aligned ("0" = not yet fetched)
//  20 11  partner ID             62 11 size in bytes, left-aligned
//  31 10  send time YYMMDDhhmm   73 15 error text, blanks when none
//  41  1  blank                  88  2 CR LF

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/edihost/store.h"

namespace edihost {

constexpr std::size_t kResultRecordSize = 90;

struct ResultLine {
    std::string document, partner;
    char form = 'N';
    std::string sent, received;  // YYYYMMDDhhmmss; received empty until fetched
    unsigned count = 0;
    std::uint64_t size = 0;
    std::string error;  // UTF-8
};

std::string ResultRecord(unsigned sequence, const ResultLine& line);

// The delivery results of the user's sends: each row with the receiver's copy's fetch state.
// The filter's partner is the receiver; "new" means not yet fetched (failed rows count as new).
std::string DeliveryList(const Store& store, std::string_view user, const Filter& filter);

// The receipt results: the documents in the user's mailbox; the partner is the sender.
std::string ReceiptList(const Store& store, std::string_view user, const Filter& filter);

}  // namespace edihost
