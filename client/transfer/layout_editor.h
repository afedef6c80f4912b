#pragma once
// The import-layout window without its window: the list of layouts, browse and edit states,
// the layout grid's cells with the piece of the first preview record each selects, the
// preview of the chosen file, and what the window hands its caller (the layout and the file
// to convert). TfmCatcApt draws it.

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "client/transfer/household_file.h"
#include "client/transfer/import_layout.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

struct TLayoutButtons {
    bool input = false, edit = false, del = false, close = false, convert = false,
         chooseFile = false, save = false, cancel = false, cellsEditable = false, list = false,
         editors = false;
};

// A cell of the layout grid read as the window reads it: empty is 0, anything that is not a
// whole number is -1.
int LayoutCellValue(const QString& text);
// A cell as it is stored: a whole number within the table's small integers, else 0.
int StoredCellValue(const QString& text);

inline constexpr const char* kLayoutCellError = "설정값 오류 !!";

// The stretch of the first preview record a row selects, in CP949 bytes (start 1-based).
struct TPreviewSpan {
    int start = 0;
    int size = 0;
};

class LayoutEditor {
public:
    explicit LayoutEditor(TransferContext context);

    static QString Caption() { return QStringLiteral("아파트뱅킹 자료변환"); }

    // Reads the layouts; browse state on the first; no file chosen.
    void Open();

    const std::vector<TLayoutRecord>& Layouts() const { return layouts_; }
    int CurrentIndex() const { return current_; }
    const TLayoutRecord* Current() const;
    void SetCurrentIndex(int index);

    bool Editing() const { return editing_; }
    TLayoutButtons Buttons() const;

    // The grid: start and size text per layout field.
    QString Cell(int field, int column) const;  // column 0 start, 1 size
    void SetCell(int field, int column, const QString& text);
    // The fourth column of a row: "설정값 오류 !!", the piece of the first preview record, or
    // nothing.
    QString PieceText(int field) const;
    // The stretch of the preview to highlight for a row; nothing when either value is below 1
    // or no preview is there.
    std::optional<TPreviewSpan> Highlight(int field) const;
    // Ctrl and a mouse release over the preview while editing: the row takes the highlighted
    // stretch. False (the window beeps) when it begins at or after the end of the first
    // record, or nothing is being edited.
    bool TakeFromPreview(int field, int byteStart, int byteSize);

    // The name and record-length editors while editing.
    QString PendingName() const { return pending_name_; }
    QString PendingLen() const { return pending_len_; }
    void SetPendingHeader(const QString& name, const QString& len);

    // "입 력", "수 정", "저 장", "취 소", "삭 제".
    void New();
    void Edit();
    // True when stored; on false the edit stays open (the name editor is the one to correct).
    bool Save();
    void Cancel();
    void Delete();

    // "화일선택": remembers the file and rebuilds the preview.
    void ChooseFile(const QString& path);
    const QString& FileName() const { return file_; }
    const TFilePreview& Preview() const { return preview_; }

    // "자료변환" with a file chosen: sets the convert mark. False when no file is chosen yet
    // (the window then runs the file dialog first).
    bool Convert();
    bool ConvertMarked() const { return convert_; }

    // What the caller reads after the window closed to convert: the current layout and file.
    std::optional<TLayoutRecord> ChosenLayout() const;

private:
    void Load(const QString& keepName);
    void ShowLayout();
    int RecordLength() const;

    TransferContext ctx_;
    std::vector<TLayoutRecord> layouts_;
    int current_ = -1;
    bool editing_ = false;
    bool adding_ = false;
    QString pending_name_, pending_len_;
    std::array<std::array<QString, 2>, kLayoutFieldCount> cells_;
    QString file_;
    TFilePreview preview_;
    bool convert_ = false;
};

}  // namespace wardbank
