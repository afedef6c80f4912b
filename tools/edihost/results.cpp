/*
 * Turns result rows into fixed-width records following the layout in results.h and builds the two
 * result lists. DeliveryList walks the sender's delivery rows and looks up each receiver's mailbox
 * copy, so the filter and the record both see its fetch state. ReceiptList filters the user's own
 * mailbox directly. Sequence numbers count only the rows that pass the filter, starting at 1.
 */
#include "tools/edihost/results.h"

#include "platform/text/cp949.h"
#include "platform/text/fixed_width.h"

namespace edihost {
namespace {

using platform::text::TextField;

// Takes characters 2 to 11 of a 14-character YYYYMMDDhhmmss stamp, giving YYMMDDhhmm. Any other
// length, including an empty receive time, yields an empty text that the field pads with blanks.
std::string Short(std::string_view timestamp) {
    return timestamp.size() == 14 ? std::string(timestamp.substr(2, 10)) : std::string();
}

}  // namespace

std::string ResultRecord(unsigned sequence, const ResultLine& l) {
    // The lead-in is never shown; it ends in a blank, so a reader that takes the document name
    // one byte early still sees only the name.
    std::string r = platform::text::NumberField(static_cast<std::int64_t>(sequence % 1000), 3) + ' ';
    r += platform::text::TextFieldCp949(l.document, 7);  // kept in CP949
    // The widths 4+7+9+11+10+1+10+1+9+11+15+2 add up to 90, the kResultRecordSize that HandOutList
    // divides by.
    r += TextField(l.form == 'B' ? "이진" : "텍스트", 9);
    r += TextField(l.partner, 11);
    r += TextField(Short(l.sent), 10);
    r += ' ';
    r += TextField(Short(l.received), 10);
    r += ' ';
    r += TextField(std::to_string(l.count), 9);
    r += TextField(std::to_string(l.size), 11);
    r += TextField(l.error, 15);
    r += "\r\n";
    return r;
}

std::string DeliveryList(const Store& store, std::string_view user, const Filter& filter) {
    std::string out;
    unsigned sequence = 0;
    for (const auto& row : store.Deliveries(user)) {
        StoredDocument state;
        // The filter takes its partner from the sender field, so the receiver is placed there to
        // filter deliveries by whom they went to.
        state.sender = row.receiver;  // the filter's partner is the receiver here
        state.document = row.document;
        state.sent = row.sent;
        // A refused row has no mailbox ID, so its fetch count stays 0 and it passes a filter for
        // new documents.
        if (!row.mailbox_id.empty()) {
            if (auto copy = store.Find(row.receiver, row.mailbox_id)) {
                state.fetch_count = copy->fetch_count;
                state.fetched = copy->fetched;
            }
        }
        if (!Store::Matches(filter, state)) continue;
        ResultLine l{row.document,  row.receiver,      row.form, row.sent,
                     state.fetched, state.fetch_count, row.size, row.error};
        out += ResultRecord(++sequence, l);
    }
    return out;
}

std::string ReceiptList(const Store& store, std::string_view user, const Filter& filter) {
    std::string out;
    unsigned sequence = 0;
    for (const auto& doc : store.Mailbox(user)) {
        if (!Store::Matches(filter, doc)) continue;
        ResultLine l{doc.document, doc.sender,      doc.form, doc.sent,
                     doc.fetched,  doc.fetch_count, doc.size, {}};
        out += ResultRecord(++sequence, l);
    }
    return out;
}

}  // namespace edihost
