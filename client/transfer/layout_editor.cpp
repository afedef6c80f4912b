/*
 * Keeps the state of the import-layout window apart from its widgets: the layouts read from
 * APTCONV, the current one, browse or edit mode, the grid's start and size texts, the pending name
 * and length, and the preview of the chosen file. ShowLayout copies the current layout into the
 * cells and header and rebuilds the preview with that layout's record length. Save turns the texts
 * into numbers for StoreLayout and then reloads, keeping the stored name. Convert sets the mark
 * that ChosenLayout needs before it hands a layout to the caller.
 */
#include "client/transfer/layout_editor.h"

#include "client/data/schema.h"
#include "client/data/store_transaction.h"
#include "client/log/text.h"

namespace wardbank {

namespace {

// The range the stored start and size columns accept; StoredCellValue stores a cell outside it as
// 0.
constexpr int kSmallintMax = 32767;
constexpr int kSmallintMin = -32768;

// Accepts an optional sign and at most nine digits, so toInt cannot overflow an int. " +12 " gives
// 12 and "-5" gives -5; "1.5" and "1234567890" give nothing.
std::optional<int> WholeNumber(const QString& text) {
    const QString t = text.trimmed();
    const QString digits = t.startsWith(u'-') || t.startsWith(u'+') ? t.mid(1) : t;
    if (!IsAllDigits(digits) || digits.size() > 9) return std::nullopt;
    const int value = digits.toInt();
    return t.startsWith(u'-') ? -value : value;
}

QString CellText(const std::optional<int>& value) {
    return value ? QString::number(*value) : QString();
}

}  // namespace

int LayoutCellValue(const QString& text) {
    // Empty text reads as 0 before the number check, so an untouched cell is not an error.
    if (text.trimmed().isEmpty()) return 0;
    return WholeNumber(text).value_or(-1);
}

int StoredCellValue(const QString& text) {
    const auto value = WholeNumber(text);
    // For example, "40000" and "abc" are stored as 0, while "-7" is stored as -7.
    if (!value || *value > kSmallintMax || *value < kSmallintMin) return 0;
    return *value;
}

LayoutEditor::LayoutEditor(TransferContext context) : ctx_(std::move(context)) {}

void LayoutEditor::Open() {
    file_.clear();
    preview_ = {};
    convert_ = false;
    editing_ = adding_ = false;
    Load({});
}

void LayoutEditor::Load(const QString& keepName) {
    layouts_ = LoadLayouts(ctx_.data.Database());
    // The first layout is current unless a layout named keepName is found; the list keeps the
    // order in which LoadLayouts reads it.
    current_ = layouts_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < layouts_.size(); ++i)
        if (!keepName.isEmpty() && layouts_[i].Name == keepName) current_ = int(i);
    ShowLayout();
}

const TLayoutRecord* LayoutEditor::Current() const {
    return current_ >= 0 && current_ < int(layouts_.size()) ? &layouts_[std::size_t(current_)]
                                                            : nullptr;
}

void LayoutEditor::SetCurrentIndex(int index) {
    // Moving is refused while editing, so the cells being edited always belong to the current
    // layout.
    if (editing_ || index < 0 || index >= int(layouts_.size()) || index == current_) return;
    current_ = index;
    ShowLayout();
}

int LayoutEditor::RecordLength() const {
    const TLayoutRecord* layout = Current();
    return layout ? layout->Len : 0;
}

void LayoutEditor::ShowLayout() {
    // The preview depends on the current layout's record length, so it is rebuilt whenever the
    // current layout changes.
    preview_ = file_.isEmpty() ? TFilePreview{} : ReadFilePreview(file_, RecordLength());
    const TLayoutRecord* layout = Current();
    for (int k = 0; k < kLayoutFieldCount; ++k) {
        const TLayoutField f = layout ? layout->fields[std::size_t(k)] : TLayoutField{};
        // A start or size with no number shows as an empty cell; with no layout, every cell is
        // empty.
        cells_[std::size_t(k)] = {CellText(f.start), CellText(f.size)};
    }
    pending_name_ = layout ? layout->Name : QString();
    pending_len_ = layout ? QString::number(layout->Len) : QString();
}

TLayoutButtons LayoutEditor::Buttons() const {
    TLayoutButtons b;
    if (editing_) {
        // While editing, only save, cancel and the editors are open; the list and every other
        // command are shut.
        b.save = b.cancel = b.cellsEditable = b.editors = true;
        return b;
    }
    b.input = b.edit = b.del = b.close = b.convert = b.chooseFile = b.list = true;
    // With no layouts, only input, close and the list stay open.
    if (layouts_.empty()) b.edit = b.del = b.convert = b.chooseFile = false;
    return b;
}

QString LayoutEditor::Cell(int field, int column) const {
    if (field < 0 || field >= kLayoutFieldCount || column < 0 || column > 1) return {};
    return cells_[std::size_t(field)][std::size_t(column)];
}

void LayoutEditor::SetCell(int field, int column, const QString& text) {
    if (!editing_ || field < 0 || field >= kLayoutFieldCount || column < 0 || column > 1) return;
    cells_[std::size_t(field)][std::size_t(column)] = text;
}

QString LayoutEditor::PieceText(int field) const {
    const int start = LayoutCellValue(Cell(field, 0));
    const int size = LayoutCellValue(Cell(field, 1));
    // A cell that is not a whole number, or is negative such as "-3", marks the row as wrong
    // before the preview is looked at.
    if (start < 0 || size < 0) return QString::fromUtf8(kLayoutCellError);
    if (preview_.records.isEmpty() || start < 1 || size < 1) return {};
    QString piece = RecordPiece(preview_.records.front(), start, size);
    // Characters below 0x20 show as spaces in the grid cell.
    for (QChar& c : piece)
        if (c.unicode() < 0x20) c = u' ';
    return piece;
}

std::optional<TPreviewSpan> LayoutEditor::Highlight(int field) const {
    const int start = LayoutCellValue(Cell(field, 0));
    const int size = LayoutCellValue(Cell(field, 1));
    if (preview_.records.isEmpty() || start < 1 || size < 1) return std::nullopt;
    const int length = int(preview_.records.front().size());
    if (start > length) return std::nullopt;
    // The span is cut at the end of the record. In a 50-byte record, start 45 with size 10 gives
    // size 6, and start 51 gives nothing.
    return TPreviewSpan{start, std::min(size, length - start + 1)};
}

bool LayoutEditor::TakeFromPreview(int field, int byteStart, int byteSize) {
    if (!editing_ || field < 0 || field >= kLayoutFieldCount || preview_.records.isEmpty())
        return false;
    // Only the start is checked against the first record; the size is taken as given.
    if (byteStart < 1 || byteStart > preview_.records.front().size()) return false;
    cells_[std::size_t(field)] = {QString::number(byteStart), QString::number(byteSize)};
    return true;
}

void LayoutEditor::SetPendingHeader(const QString& name, const QString& len) {
    if (!editing_) return;
    pending_name_ = name;
    pending_len_ = len;
}

void LayoutEditor::New() {
    // Cells start at "0" and the name starts empty. current_ is left alone, so Cancel shows again
    // the layout that was current.
    if (!Buttons().input) return;
    editing_ = adding_ = true;
    for (auto& row : cells_)
        row = {QStringLiteral("0"), QStringLiteral("0")};
    pending_name_.clear();
    pending_len_ = QStringLiteral("0");
}

void LayoutEditor::Edit() {
    if (!Buttons().edit || !Current()) return;
    editing_ = true;
    adding_ = false;
}

bool LayoutEditor::Save() {
    if (!editing_) return false;
    TLayoutRecord layout;
    layout.Name = pending_name_.trimmed();
    const QString len = pending_len_.trimmed();
    // An empty length counts as 0. A negative length, or one that is not a number, keeps the edit
    // open.
    const auto length = len.isEmpty() ? std::optional<int>(0) : WholeNumber(len);
    if (!length || *length < 0) {
        ctx_.messages.InfoBox(QStringLiteral("레코드길이는 0 이상의 숫자로 입력하십시오."));
        return false;
    }
    layout.Len = *length;
    for (int k = 0; k < kLayoutFieldCount; ++k)
        layout.fields[std::size_t(k)] = {StoredCellValue(Cell(k, 0)), StoredCellValue(Cell(k, 1))};
    QString error;
    // Adding inserts a new row; otherwise the current layout's name picks the row to replace.
    const QString oldName = adding_ || !Current() ? QString() : Current()->Name;
    switch (StoreLayout(ctx_.data.Database(), oldName, layout, &error)) {
        case TLayoutStoreResult::Stored:
            break;
        case TLayoutStoreResult::DuplicateName:
            ctx_.messages.InfoBox(QStringLiteral("자료명칭이 중복됩니다."));
            return false;
        case TLayoutStoreResult::MissingValue:
            ctx_.messages.InfoBox(error.isEmpty() ? QString::fromUtf8(kMissingFieldMessage)
                                                  : error);
            return false;
        case TLayoutStoreResult::Failed:
            // The store's words go to the log, while the user sees the general missing-value
            // message.
            ctx_.Log(Caption() + QStringLiteral(" 저장 실패: ") + error, true);
            ctx_.messages.InfoBox(QString::fromUtf8(kMissingFieldMessage));
            return false;
    }
    editing_ = adding_ = false;
    // Reloading makes the list order and the current row follow the stored name.
    Load(layout.Name);
    return true;
}

void LayoutEditor::Cancel() {
    if (!editing_) return;
    editing_ = adding_ = false;
    ShowLayout();
}

void LayoutEditor::Delete() {
    const TLayoutRecord* layout = Current();
    if (!Buttons().del || !layout) return;
    if (!ctx_.messages.AskYesNo(QStringLiteral("선택된 설정 내역을 삭제하시겠습니까?"), false))
        return;
    QString error;
    // A failed delete is logged and reported, and the list is still read again.
    if (!DeleteLayout(ctx_.data.Database(), layout->Name, &error)) {
        ctx_.Log(Caption() + QStringLiteral(" 삭제 실패: ") + error, true);
        ctx_.messages.ErrorBox(StoreChangeUndoneMessage());
    }
    const int keep = current_;
    Load({});
    if (!layouts_.empty()) {
        // The same position stays current, or the last one if the list got shorter: deleting index
        // 2 of 3 leaves index 1 current.
        current_ = std::min(keep, int(layouts_.size()) - 1);
        ShowLayout();
    }
}

void LayoutEditor::ChooseFile(const QString& path) {
    // An empty path, as from a cancelled dialog, keeps the file and preview as they were.
    if (path.isEmpty()) return;
    file_ = path;
    ShowLayout();
}

bool LayoutEditor::Convert() {
    // Without a file nothing is marked, and the window asks for a file first.
    if (!Buttons().convert || file_.isEmpty()) return false;
    convert_ = true;
    return true;
}

std::optional<TLayoutRecord> LayoutEditor::ChosenLayout() const {
    // Nothing is returned before the convert mark is set, so a window closed any other way hands
    // back no layout.
    if (!convert_ || !Current()) return std::nullopt;
    return *Current();
}

}  // namespace wardbank
