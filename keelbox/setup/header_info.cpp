/*
 * Keeps the header entries as UTF-8 rows and converts them to CP949 only where widths are measured
 * and at loading and saving. The constructor loads the rows and selects the first one. Select, Add
 * and Delete change the rows, the selection and the public fields, and Save writes all of it back.
 * Names are padded to fixed byte widths when they are listed or written, and trimmed of blanks
 * when read.
 */
#include "keelbox/setup/header_info.h"

#include "platform/text/ascii.h"
#include "platform/text/cp949.h"
#include "platform/text/fixed_width.h"

namespace keelbox {
namespace {

using platform::text::FromCp949;
using platform::text::ToCp949;

// A value cut or filled with blanks to its width, as the registry keeps it (UTF-8). A cut
// that would split a two-byte character keeps the character out.
std::string Padded(std::string_view utf8, std::size_t width) {
    std::string cp949 = ToCp949(utf8);
    std::string cut(platform::text::CutAtCharBoundary(cp949, width));
    // Example: "a.txt" at width 12 gets seven blanks. Eleven ASCII bytes followed by a Korean
    // character are cut to the eleven bytes and get one blank.
    cut.append(width - cut.size(), ' ');
    return FromCp949(cut);
}

// Undoes the padding of stored names; blanks inside a name stay.
std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Both names are padded to twelve bytes before comparing, so names that differ only in case, or
// only after their first twelve CP949 bytes, count as the same.
bool SameFileName(std::string_view a, std::string_view b) {
    return platform::text::EqualsNoCase(Padded(a, kHeaderFileNameWidth),
                                        Padded(b, kHeaderFileNameWidth));
}

std::optional<std::string_view> MissingField(const HeaderRow& fields) {
    if (fields.fileName.empty()) return kNoFileName;
    if (fields.docName.empty()) return kNoDocName;
    if (fields.receivers.empty()) return kNoReceivers;
    return std::nullopt;
}

}  // namespace

std::string HeaderRowText(const HeaderRow& row) {
    return Padded(row.fileName, kHeaderFileNameWidth) + (row.binary ? " Binary " : " Text   ") +
           Padded(row.docName, kHeaderDocNameWidth) + " " + row.receivers;
}

std::optional<std::string_view> CheckReceivers(std::string_view receivers) {
    // Widths count the CP949 bytes, as the header line holds them.
    const std::string bytes = ToCp949(receivers);
    // Example: "ABCDEFG;HIJKLMN;" passes with a count of 2. "ABC;" fails on length at its
    // separator, and "ABCDEFGH;" fails on form at its eighth byte. "ABCDEFG" without a closing ';'
    // fails on form at the end. An empty text passes, which is why Add checks for emptiness first.
    std::size_t sinceSeparator = 0;
    std::size_t count = 0;
    for (char c : bytes) {
        if (c == ';') {
            if (sinceSeparator != kReceiverIdWidth) return kReceiverLength;
            ++count;
            sinceSeparator = 0;
        } else if (++sinceSeparator > kReceiverIdWidth) {
            return kReceiverForm;
        }
    }
    if (sinceSeparator != 0) return kReceiverForm;
    // The count is checked only once the whole text is well formed, so 1000 valid IDs give this
    // message.
    if (count > kMaxReceivers) return kTooManyReceivers;
    return std::nullopt;
}

HeaderInfoEditor::HeaderInfoEditor(const Settings& settings) {
    for (const HeaderEntry& e : settings.ReadHeaderInfo()) {
        HeaderRow row;
        row.fileName = TrimRight(FromCp949(e.fileName));
        // Only type 1 is binary; any other stored value is shown as text.
        row.binary = e.type == 1;
        row.docName = TrimRight(FromCp949(e.docName));
        row.receivers = FromCp949(e.receivers);
        rows_.push_back(std::move(row));
    }
    if (!rows_.empty()) Select(0);
}

void HeaderInfoEditor::Select(std::size_t row) {
    if (row >= rows_.size()) return;
    selected_ = row;
    fields = rows_[row];
}

bool HeaderInfoEditor::Add(View& view) {
    std::optional<std::string_view> refusal = MissingField(fields);
    if (!refusal) {
        // Every row is compared, including the selected one, so Add never replaces an entry.
        // Changing an entry means deleting it and adding it again.
        for (const HeaderRow& row : rows_)
            if (SameFileName(row.fileName, fields.fileName)) refusal = kDuplicateEntry;
    }
    if (!refusal) refusal = CheckReceivers(fields.receivers);
    if (refusal) {
        view.ShowMessageBox(std::string(*refusal), MessageIcon::Information);
        return false;
    }
    rows_.push_back(fields);
    selected_ = rows_.size() - 1;
    return true;
}

bool HeaderInfoEditor::Delete(View& view) {
    if (!selected_ || *selected_ >= rows_.size()) {
        view.ShowMessageBox(std::string(kNothingToDelete), MessageIcon::Information);
        return false;
    }
    const std::size_t gone = *selected_;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(gone));
    if (rows_.empty()) {
        selected_.reset();
        fields = HeaderRow{};
        return true;
    }
    // Example: with four rows, deleting row 2 selects row 1, and deleting row 0 selects the row
    // that moved into place 0.
    Select(gone > 0 ? gone - 1 : 0);
    return true;
}

void HeaderInfoEditor::Save(Settings& settings) const {
    // Failed writes are not reported: the window closes as if they went in.
    (void)settings.WriteInteger(kHeaderInfo, "COUNT", static_cast<std::int64_t>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const HeaderRow& row = rows_[i];
        const auto n = static_cast<std::int64_t>(i);
        (void)settings.WriteText(kHeaderInfo, NumberedName("FILENAME", n),
                                 ToCp949(Padded(row.fileName, kHeaderFileNameWidth)));
        (void)settings.WriteText(kHeaderInfo, NumberedName("DOCNAME", n),
                                 ToCp949(Padded(row.docName, kHeaderDocNameWidth)));
        (void)settings.WriteText(kHeaderInfo, NumberedName("RECEIVER", n), ToCp949(row.receivers));
        (void)settings.WriteInteger(kHeaderInfo, NumberedName("TYPE", n), row.binary ? 1 : 0);
    }
}

}  // namespace keelbox
