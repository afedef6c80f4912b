#pragma once
// The header-information editor without its window: the registered entries of "HEADERINFO",
// the row text the list shows, the checks of ">>" and "<<", and what OK writes. Texts here are
// UTF-8; widths count CP949 bytes, as header generation reads them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"

namespace keelbox {

inline constexpr std::string_view kHeaderInfoCaption = "헤더생성정보 설정";
inline constexpr std::string_view kReceiverHint = "구분자:[;]  예)ID1;ID2;";
inline constexpr std::string_view kNoFileName = "파일명을 입력하십시요.";
inline constexpr std::string_view kNoDocName = "문서명을 입력하십시요.";
inline constexpr std::string_view kNoReceivers = "수신인을 입력하십시요.";
inline constexpr std::string_view kDuplicateEntry = "자료가 중복됩니다.";
inline constexpr std::string_view kReceiverLength = "1개 수신자는 7자리 입니다.";
inline constexpr std::string_view kReceiverForm =
    "1개 수신자는 7자리이며\n각 수신자는 [;]표시로 구분되어져야 합니다.[예:testID1;testID2;]";
inline constexpr std::string_view kTooManyReceivers = "수신자는 999개를 초과할수 없습니다.";
inline constexpr std::string_view kNothingToDelete = "삭제할 자료를 선택하십시요!!";

inline constexpr std::size_t kHeaderFileNameWidth = 12;
inline constexpr std::size_t kHeaderDocNameWidth = 5;
inline constexpr std::size_t kReceiverIdWidth = 7;
inline constexpr std::size_t kMaxReceivers = 999;
// How much the file and document name fields take while typing.
inline constexpr int kHeaderFileNameLimit = 10;
inline constexpr int kHeaderDocNameLimit = 5;

struct HeaderRow {
    std::string fileName;
    bool binary = false;
    std::string docName;
    std::string receivers;  // "ID1;ID2;"
};

// "%-12.12s Binary %-5.5s %s" or "%-12.12s Text   %-5.5s %s".
std::string HeaderRowText(const HeaderRow& row);

// The receivers' check: nothing when they are well formed, else the message.
std::optional<std::string_view> CheckReceivers(std::string_view receivers);

class HeaderInfoEditor {
public:
    // Reads the registered entries; the first row is selected and its values are in the fields.
    explicit HeaderInfoEditor(const Settings& settings);

    const std::vector<HeaderRow>& Rows() const { return rows_; }
    std::optional<std::size_t> Selected() const { return selected_; }

    // The input fields.
    HeaderRow fields;

    // Selecting a row copies its values into the fields.
    void Select(std::size_t row);
    void ClearSelection() { selected_.reset(); }

    // ">>": adds the fields as a new row and selects it, or refuses with its message.
    bool Add(View& view);
    // "<<": deletes the selected row and selects the previous one (or the first); an empty
    // list clears the fields. Refuses with its message when no row is selected.
    bool Delete(View& view);

    // OK: "COUNT" and each row's four values; entries beyond the new count stay as they are.
    void Save(Settings& settings) const;

private:
    std::vector<HeaderRow> rows_;
    std::optional<std::size_t> selected_;
};

}  // namespace keelbox
