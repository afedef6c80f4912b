/*
 * Shows LayoutEditor as a modal dialog: the layout list, the name and length editors, a grid with
 * one row per layout field (start, size and the piece it picks), and a fixed-font preview under a
 * column ruler. Each command checks its action, calls the logic, and then Refresh copies the
 * logic's state into every widget and enables the actions from Buttons. syncing_ stays set while
 * widgets are filled, so the signals this raises do not feed text back into the logic. Byte
 * positions and preview characters are matched by decoding CP949 prefixes of the first record.
 */
#include "client/transfer/layout_window.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/main/choosers.h"
#include "client/transfer/record_window.h"
#include "platform/text/cp949.h"

namespace wardbank {

namespace {

// Grid columns: the field caption, the start and size the user types, and the piece of the first
// record.
constexpr int kColCaption = 0, kColStart = 1, kColSize = 2, kColPiece = 3;

// Two ruler lines in the preview's fixed font number columns 1 to 80. Each tens digit stands above
// the column that ends its ten.
const char* const kRulerTens =
    "         1         2         3         4         5         6         7         8";
const char* const kRulerOnes =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

// The width of text in bytes as platform::text::ByteWidth counts it; this turns a character
// selection into the byte numbers a layout stores.
int Bytes(const QString& text) {
    return int(platform::text::ByteWidth(text.toStdString()));
}

// A CP949 prefix of the record, once decoded, has as many characters as the preview holds before
// that byte.
QString Decode(const QByteArray& bytes) {
    return QString::fromStdString(platform::text::FromCp949(bytes.toStdString()));
}

QLineEdit* Editor(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

// One QtChoosers, created on first use and shared by every caller.
Choosers& DefaultChoosers() {
    static QtChoosers choosers;
    return choosers;
}

TfmCatcApt::TfmCatcApt(TransferContext context, Choosers& choosers, QWidget* parent)
    : QDialog(parent), logic_(std::move(context)), choosers_(choosers) {
    setObjectName(QStringLiteral("fmCatcApt"));
    setWindowTitle(LayoutEditor::Caption());

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("DBGrid1"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    edName_ = Editor(this, "edName");
    edLen_ = Editor(this, "edLen");

    // The grid has one row per layout field in LayoutFieldCaption order, so grid row k is field k
    // of the logic.
    grid_ = new QTableWidget(kLayoutFieldCount, 4, this);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("시작"),
                                      QStringLiteral("크기"), QStringLiteral("내      용")});
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int k = 0; k < kLayoutFieldCount; ++k) {
        auto* caption = new QTableWidgetItem(LayoutFieldCaption(k));
        // The caption column can be neither edited nor selected.
        caption->setFlags(Qt::ItemIsEnabled);
        grid_->setItem(k, kColCaption, caption);
        for (int c : {kColStart, kColSize}) {
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(k, c, cell);
        }
        // The piece column cannot be selected.
        auto* piece = new QTableWidgetItem;
        piece->setFlags(Qt::NoItemFlags);
        grid_->setItem(k, kColPiece, piece);
    }
    // The grid filter takes Enter while no cell editor is open; the viewport filter takes a mouse
    // release made with Ctrl held.
    grid_->installEventFilter(this);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* tens = new QLabel(QString::fromLatin1(kRulerTens), this);
    auto* ones = new QLabel(QString::fromLatin1(kRulerOnes), this);
    for (QLabel* ruler : {tens, ones}) {
        ruler->setFont(fixed);
        ruler->setTextFormat(Qt::PlainText);
    }
    preview_ = new QPlainTextEdit(this);
    preview_->setObjectName(QStringLiteral("Memo1"));
    preview_->setReadOnly(true);
    preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview_->setFont(fixed);
    preview_->viewport()->installEventFilter(this);

    BuildCommands();

    auto* header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("자  료  명  칭"), this), 0, 0);
    header->addWidget(edName_, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("레코드길이"), this), 1, 0);
    header->addWidget(edLen_, 1, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(header);
    right->addWidget(grid_, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar_);
    layout->addLayout(top, 1);
    layout->addWidget(tens);
    layout->addWidget(ones);
    layout->addWidget(preview_);

    // Refresh clears and refills the list, which raises this signal; syncing_ keeps that from
    // moving the logic.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (syncing_) return;
        logic_.SetCurrentIndex(row);
        Refresh();
    });
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(grid_)})
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { popup_->popup(w->mapToGlobal(at)); });
    connect(grid_, &QTableWidget::cellChanged, this,
            [this](int row, int column) { CellEdited(row, column); });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (syncing_) return;
        // A click on a caption or piece cell moves the focus to the start cell of that row. That
        // call raises this signal again, this time for the start column.
        if (column == kColPiece || column == kColCaption) grid_->setCurrentCell(row, kColStart);
        ShowPiece(grid_->currentRow());
    });
    // Enter that ends a cell's editing moves on, start to size, size to the next start.
    connect(grid_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // SubmitModelCache is the hint the delegate gives when Enter ends a cell edit. An
                // edit ended any other way gives another hint and stays in place.
                if (hint == QAbstractItemDelegate::SubmitModelCache) MoveAfterEnter();
            });

    // The logic opens before the first Refresh, so the list and grid show the first layout.
    logic_.Open();
    resize(760, 560);
    Refresh();
    list_->setFocus();
}

TfmCatcApt::~TfmCatcApt() = default;

void TfmCatcApt::BuildCommands() {
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    actInput_ = MakeCommand(this, "BtnInput", S("입 력"), S("신규 설정 내용 입력[Ctrl-I]"),
                            QKeySequence(Qt::CTRL | Qt::Key_I), [this] { BtnInputClick(); });
    actEdit_ = MakeCommand(this, "BtnEdit", S("수 정"), S("설정 내용 수정[Ctrl-E]"),
                           QKeySequence(Qt::CTRL | Qt::Key_E), [this] { BtnEditClick(); });
    actDelete_ = MakeCommand(this, "BtnDelete", S("삭 제"), S("설정 내용 삭제[Ctrl-D]"),
                             QKeySequence(Qt::CTRL | Qt::Key_D), [this] { BtnDeleteClick(); });
    actFile_ = MakeCommand(this, "BtnFile", S("화일선택"), S("변환 대상 파일 선택 [Ctrl-F]"),
                           QKeySequence(Qt::CTRL | Qt::Key_F), [this] { BtnFileClick(); });
    actConvert_ = MakeCommand(this, "BtnConvert", S("자료변환"), S("자료 변환 처리 시작 [Ctrl-O]"),
                              QKeySequence(Qt::CTRL | Qt::Key_O), [this] { BtnConvertClick(); });
    actSave_ = MakeCommand(this, "BtnSave", S("저 장"), S("입력 또는 수정한 내용 저장 [Ctrl-S]"),
                           QKeySequence(Qt::CTRL | Qt::Key_S), [this] { BtnSaveClick(); });
    // Esc reaches the cancel command through this shortcut; keyPressEvent only keeps the key from
    // closing the dialog.
    actCancel_ = MakeCommand(this, "BtnCancel", S("취 소"), S("입력 또는 수정한 내용 취소[Esc]"),
                             QKeySequence(Qt::Key_Escape), [this] { BtnCancelClick(); });
    actClose_ = MakeCommand(this, "BtnClose", S("종 료"), S("화면 닫기[Ctrl-F4]"),
                            QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { BtnCloseClick(); });

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("ToolBar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a :
         {actInput_, actEdit_, actDelete_, actFile_, actConvert_, actSave_, actCancel_, actClose_})
        toolbar_->addAction(a);

    // The context menu says 닫 기 where the toolbar says 종 료; both run the same command.
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    for (QAction* a :
         {actInput_, actEdit_, actDelete_, actFile_, actConvert_, actSave_, actCancel_})
        popup_->addAction(a);
    // The menu's own close entry copies the enabled state of actClose_ each time the menu opens.
    QAction* close = popup_->addAction(S("닫 기"));
    close->setObjectName(QStringLiteral("mnuClose"));
    connect(close, &QAction::triggered, this, [this] { BtnCloseClick(); });
    connect(popup_, &QMenu::aboutToShow, this,
            [this, close] { close->setEnabled(actClose_->isEnabled()); });
}

void TfmCatcApt::Refresh() {
    syncing_ = true;
    // The list is rebuilt from scratch each time, so an added, renamed or deleted layout shows at
    // once.
    list_->clear();
    for (const TLayoutRecord& l : logic_.Layouts())
        list_->addItem(l.Name);
    // With no layouts the index is -1, and no row is current.
    list_->setCurrentRow(logic_.CurrentIndex());
    edName_->setText(logic_.PendingName());
    edLen_->setText(logic_.PendingLen());
    preview_->setPlainText(logic_.Preview().Text());
    syncing_ = false;
    // ShowGrid and ApplyButtons run after syncing_ is cleared; ShowGrid sets its own guard.
    ShowGrid();
    ApplyButtons();
}

void TfmCatcApt::ShowGrid() {
    syncing_ = true;
    for (int k = 0; k < kLayoutFieldCount; ++k) {
        // setText raises cellChanged, and CellEdited ignores it while syncing_ is set.
        grid_->item(k, kColStart)->setText(logic_.Cell(k, 0));
        grid_->item(k, kColSize)->setText(logic_.Cell(k, 1));
        grid_->item(k, kColPiece)->setText(logic_.PieceText(k));
    }
    syncing_ = false;
    ShowPiece(grid_->currentRow());
}

void TfmCatcApt::ApplyButtons() {
    const TLayoutButtons b = logic_.Buttons();
    actInput_->setEnabled(b.input);
    actEdit_->setEnabled(b.edit);
    actDelete_->setEnabled(b.del);
    actFile_->setEnabled(b.chooseFile);
    actConvert_->setEnabled(b.convert);
    actSave_->setEnabled(b.save);
    actCancel_->setEnabled(b.cancel);
    actClose_->setEnabled(b.close);
    // The list is shut while editing, so the layout being edited cannot change under the user.
    list_->setEnabled(b.list);
    edName_->setEnabled(b.editors);
    edLen_->setEnabled(b.editors);
    // Cells accept typing only in the edit state.
    grid_->setEditTriggers(b.cellsEditable ? QAbstractItemView::AllEditTriggers
                                           : QAbstractItemView::NoEditTriggers);
}

// The row's piece and the same characters highlighted in the first line of the preview.
void TfmCatcApt::ShowPiece(int field) {
    QList<QTextEdit::ExtraSelection> marks;
    if (field >= 0 && field < kLayoutFieldCount) {
        syncing_ = true;
        grid_->item(field, kColPiece)->setText(logic_.PieceText(field));
        syncing_ = false;
        if (const auto span = logic_.Highlight(field)) {
            const QByteArray& record = logic_.Preview().records.front();
            const QString line = preview_->document()->firstBlock().text();
            // The highlight runs from the decoded length of the bytes before the span to the
            // decoded length through its end, clipped to the first line. In a record "AB가C", with
            // 가 taking two bytes in CP949, start 3 and size 2 give characters 2 to 3, which is
            // just "가".
            const int from =
                std::min(int(Decode(record.left(span->start - 1)).size()), int(line.size()));
            const int to = std::min(int(Decode(record.left(span->start - 1 + span->size)).size()),
                                    int(line.size()));
            if (to > from) {
                QTextEdit::ExtraSelection mark;
                mark.cursor = QTextCursor(preview_->document());
                // The first block begins the document, so positions in the line are also document
                // positions.
                mark.cursor.setPosition(from);
                mark.cursor.setPosition(to, QTextCursor::KeepAnchor);
                mark.format.setBackground(palette().highlight());
                mark.format.setForeground(palette().highlightedText());
                marks << mark;
            }
        }
    }
    // An empty list removes the previous highlight.
    preview_->setExtraSelections(marks);
}

void TfmCatcApt::CellEdited(int row, int column) {
    if (syncing_ || (column != kColStart && column != kColSize)) return;
    // Grid columns 1 and 2 are logic columns 0 and 1.
    logic_.SetCell(row, column - 1, grid_->item(row, column)->text());
    ShowPiece(row);
}

void TfmCatcApt::MoveAfterEnter() {
    const int row = grid_->currentRow();
    const int column = grid_->currentColumn();
    if (row < 0) return;
    // Start moves to size in the same row; size moves to the next row's start, and the last row
    // wraps to row 0.
    const int nextRow = column == kColStart ? row : (row + 1) % kLayoutFieldCount;
    const int nextColumn = column == kColStart ? kColSize : kColStart;
    grid_->setCurrentCell(nextRow, nextColumn);
}

bool TfmCatcApt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain Enter in the edit state is taken. It is consumed, so the grid does not also
        // act on it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier && logic_.Editing()) {
            MoveAfterEnter();
            return true;
        }
    }
    if (watched == preview_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The release is not consumed, so the preview still handles it.
        if (mouse->modifiers() & Qt::ControlModifier) PreviewCtrlRelease();
    }
    return QDialog::eventFilter(watched, event);
}

void TfmCatcApt::PreviewCtrlRelease() {
    if (!logic_.Editing()) return;
    const QTextCursor cursor = preview_->textCursor();
    const QString line = preview_->document()->firstBlock().text();
    const int from = cursor.selectionStart();
    // Selection bounds are in characters of the preview text, and the end is clipped to the first
    // line.
    const int to = std::min(cursor.selectionEnd(), int(line.size()));
    const int field = grid_->currentRow();
    // The highlight must begin inside the first record.
    const int recordChars = logic_.Preview().records.isEmpty()
                                ? 0
                                : int(Decode(logic_.Preview().records.front()).size());
    // The window beeps if there is no current row, if the selection starts past the first record
    // or outside the first line, or if the logic refuses. Bytes turns characters into layout
    // numbers: selecting "가C" in "AB가C" gives start 3 and size 3.
    if (field < 0 || from >= std::min(recordChars, int(line.size())) ||
        !logic_.TakeFromPreview(field, Bytes(line.left(from)) + 1,
                                Bytes(line.mid(from, std::max(to - from, 0))))) {
        QApplication::beep();
        return;
    }
    // Only the grid changes here; the buttons stay as they were.
    ShowGrid();
}

void TfmCatcApt::keyPressEvent(QKeyEvent* event) {
    // Esc is the cancel command, never a way out of the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmCatcApt::BtnInputClick() {
    // Each handler returns at once while its action is disabled.
    if (!actInput_->isEnabled()) return;
    logic_.New();
    Refresh();
    // New and Edit put the focus on the name editor, the first thing to type.
    edName_->setFocus();
}

void TfmCatcApt::BtnEditClick() {
    if (!actEdit_->isEnabled()) return;
    logic_.Edit();
    Refresh();
    edName_->setFocus();
}

void TfmCatcApt::BtnDeleteClick() {
    if (!actDelete_->isEnabled()) return;
    // Delete asks and reports on its own; the window only redraws.
    logic_.Delete();
    Refresh();
}

bool TfmCatcApt::ChooseFile() {
    const QString path = choosers_.OpenFile(
        this, QString(), QStringLiteral("*.* (*);;*.TXT (*.TXT *.txt);;*.CAP (*.CAP *.cap)"));
    // Clicks made while the dialog was up are not for this window.
    QCoreApplication::removePostedEvents(this, QEvent::MouseButtonPress);
    // A cancelled dialog changes nothing and reports false, so a convert stops there.
    if (path.isEmpty()) return false;
    logic_.ChooseFile(path);
    Refresh();
    return true;
}

void TfmCatcApt::BtnFileClick() {
    if (!actFile_->isEnabled()) return;
    ChooseFile();
}

void TfmCatcApt::BtnConvertClick() {
    if (!actConvert_->isEnabled()) return;
    if (!logic_.Convert()) {
        // If there is no file yet, the file dialog runs first and Convert is tried again; a
        // cancelled dialog leaves the window open.
        if (!ChooseFile() || !logic_.Convert()) return;
    }
    // accept ends exec in Run, which then reads Request.
    accept();
}

void TfmCatcApt::BtnSaveClick() {
    if (!actSave_->isEnabled()) return;
    // The cell being typed in counts as well.
    if (QWidget* editor = grid_->indexWidget(grid_->currentIndex()))
        emit grid_->itemDelegate()->commitData(editor);
    // The header and every cell are copied from the widgets, so the logic saves exactly what is on
    // screen.
    logic_.SetPendingHeader(edName_->text(), edLen_->text());
    for (int k = 0; k < kLayoutFieldCount; ++k) {
        logic_.SetCell(k, 0, grid_->item(k, kColStart)->text());
        logic_.SetCell(k, 1, grid_->item(k, kColSize)->text());
    }
    // On failure the window is not refreshed, so the typed text stays there to be corrected.
    if (!logic_.Save()) {
        edName_->setFocus();
        return;
    }
    Refresh();
    // Back in browse state, the focus returns to the list.
    list_->setFocus();
}

void TfmCatcApt::BtnCancelClick() {
    if (!actCancel_->isEnabled()) return;
    logic_.Cancel();
    Refresh();
    list_->setFocus();
}

void TfmCatcApt::BtnCloseClick() {
    if (!actClose_->isEnabled()) return;
    // reject leaves the convert mark unset, so Request gives nothing.
    reject();
}

std::optional<TImportRequest> TfmCatcApt::Request() const {
    const auto layout = logic_.ChosenLayout();
    // A layout without a file, or no layout at all, makes no request.
    if (!layout || logic_.FileName().isEmpty()) return std::nullopt;
    return TImportRequest{*layout, logic_.FileName()};
}

std::optional<TImportRequest> TfmCatcApt::Run(TransferContext context, Choosers& choosers,
                                              QWidget* parent) {
    // The window lives on the stack until Run returns, so Request is read after exec while its
    // logic still exists.
    TfmCatcApt window(std::move(context), choosers, parent);
    window.exec();
    return window.Request();
}

}  // namespace wardbank
