/*
 * Edits or views one text file in a dialog. The opener sets the read-only, word-wrap and path
 * fields, and the first showEvent applies them and loads that file. LoadFile decodes CP949 bytes
 * into the memo with LF line ends, and btnSaveClick encodes the text back to CP949 with CR LF
 * through a QSaveFile. The document's modified flag drives the save button and the unsaved-changes
 * question asked before opening another file and before closing; UpdateButtons runs after each
 * change of path, flag or mode.
 */
#include "client/main/file_view.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/main/choosers.h"
#include "client/main/message_service.h"
#include "client/main/pictures.h"
#include "platform/text/cp949.h"

namespace wardbank {
namespace {

QString DecodeFile(const QByteArray& bytes) {
    QString text = QString::fromStdString(
        platform::text::FromCp949(std::string_view(bytes.constData(), bytes.size())));
    // Only CR LF pairs become LF; a lone CR stays in the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QByteArray EncodeFile(QString text) {
    // Every LF becomes CR LF, so a file read with CR LF ends is written back with them.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QByteArray::fromStdString(platform::text::ToCp949(text.toStdString()));
}

}  // namespace

TfmFileView::TfmFileView(MessageService& messages, Choosers& choosers, QString programFolder,
                         QWidget* parent)
    : QDialog(parent),
      messages_(messages),
      choosers_(choosers),
      program_folder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("fmFileView"));
    setAttribute(Qt::WA_DeleteOnClose, false);  // the opener owns it on its stack or heap
    setWindowTitle(FileViewCaption());
    setMinimumSize(374, 200);
    resize(640, 480);
    setFont(KoreanFont());
    setSizeGripEnabled(true);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(32, 32));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto add = [&](const char* name, const char* caption, const char* hint, ToolPicture pic) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromUtf8(name));
        b->setText(QString::fromUtf8(caption));
        if (*hint) b->setToolTip(QString::fromUtf8(hint));
        b->setIcon(ToolIcon(pic));
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->addWidget(b);
        return b;
    };
    open_ = add("BtnOpenDlg", "화일선택", "변환 대상 파일 선택 [Ctrl-F]", ToolPicture::Open);
    open_->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    QToolButton* font = add("BtnFont", "글꼴설정", "", ToolPicture::Font);
    QToolButton* setup = add("BtnPrnSet", "인쇄설정", "", ToolPicture::PrintSetup);
    print_ = add("BtnPrint", "출 력", "", ToolPicture::Print);
    save_ = add("btnSave", "저 장", "", ToolPicture::Save);
    QToolButton* exit = add("BtnExit", "닫 기", "화면 닫기[Ctrl-F4]", ToolPicture::Exit);
    exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setAttribute(Qt::WA_InputMethodEnabled, true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(memo_, 1);

    connect(open_, &QToolButton::clicked, this, &TfmFileView::BtnOpenDlgClick);
    connect(font, &QToolButton::clicked, this, &TfmFileView::BtnFontClick);
    connect(setup, &QToolButton::clicked, this, &TfmFileView::BtnPrnSetClick);
    connect(print_, &QToolButton::clicked, this, &TfmFileView::BtnPrintClick);
    connect(save_, &QToolButton::clicked, this, &TfmFileView::btnSaveClick);
    connect(exit, &QToolButton::clicked, this, &TfmFileView::BtnExitClick);
    connect(memo_->document(), &QTextDocument::modificationChanged, this,
            &TfmFileView::UpdateButtons);
    // Sets the first button states: with no path and no edits, print and save start disabled.
    UpdateButtons();
}

void TfmFileView::UpdateButtons() {
    open_->setEnabled(!read_only_);
    // Print depends on a path being set, not on the text, so typed text without a file cannot be
    // printed.
    print_->setEnabled(!path_.isEmpty());
    save_->setEnabled(memo_->document()->isModified());
}

bool TfmFileView::LoadFile(const QString& path) {
    QFile file(path);
    // Checking the size before reading and then reading one byte past the limit together refuse
    // files above 16 MiB, including one that grows between the two steps.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxFileBytes) {
        const QByteArray bytes = file.read(kMaxFileBytes + 1);
        if (bytes.size() <= kMaxFileBytes && file.error() == QFile::NoError) {
            memo_->setPlainText(DecodeFile(bytes));
            memo_->moveCursor(QTextCursor::Start);
            // A fresh load counts as unmodified, so save stays off until the user edits.
            memo_->document()->setModified(false);
            setWindowTitle(FileViewCaption() + QStringLiteral(" - ") + path);
            UpdateButtons();
            return true;
        }
    }
    // A failed load empties the memo and drops the path from the caption, but path_ is left for
    // the caller to clear or keep.
    memo_->clear();
    memo_->document()->setModified(false);
    setWindowTitle(FileViewCaption());
    UpdateButtons();
    return false;
}

void TfmFileView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Settings are applied only on the first show, so SetReadOnly, SetWordWrap and SetFilePath
    // must be called before it; later showings keep the current text.
    if (activated_) return;
    activated_ = true;
    memo_->setReadOnly(read_only_);
    memo_->setLineWrapMode(word_wrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // A preset path that cannot be read leaves an empty text; the path itself stays set.
    if (!path_.isEmpty()) LoadFile(path_);
    UpdateButtons();
}

void TfmFileView::BtnOpenDlgClick() {
    if (read_only_) return;
    if (memo_->document()->isModified() && !messages_.AskYesNo(UnsavedChangesText(), false)) return;
    const QString chosen = choosers_.OpenFile(this, program_folder_, QStringLiteral("*.* (*)"));
    if (chosen.isEmpty()) return;
    path_ = chosen;
    // An unreadable choice clears the path, which keeps print disabled.
    if (!LoadFile(chosen)) path_.clear();
    UpdateButtons();
}

void TfmFileView::BtnFontClick() {
    QFont font = memo_->font();
    if (choosers_.ChooseFont(this, font)) memo_->setFont(font);
}

void TfmFileView::BtnPrnSetClick() {
    choosers_.PrinterSetup(this, printer_);
}

void TfmFileView::BtnPrintClick() {
    if (path_.isEmpty()) return;
    // Choices made in BtnPrnSetClick persist in printer_ and carry into this dialog.
    if (!choosers_.Print(this, printer_, memo_->textCursor().hasSelection())) return;
    printer_.setDocName(path_);
    memo_->print(&printer_);
}

void TfmFileView::btnSaveClick() {
    if (!memo_->document()->isModified()) return;
    const QString chosen = choosers_.SaveFile(this, path_);
    if (chosen.isEmpty()) return;
    // The path switches to the chosen file even when the write below fails, so a later save or
    // print starts from it.
    path_ = chosen;
    QSaveFile file(chosen);
    const QByteArray bytes = EncodeFile(memo_->toPlainText());
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a short
    // write or failed commit leaves any existing file unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        messages_.ErrorBox(
            QStringLiteral("화일을 저장할 수 없습니다. (%1)\r%2").arg(file.errorString(), chosen));
        UpdateButtons();
        return;
    }
    memo_->document()->setModified(false);
    setWindowTitle(FileViewCaption() + QStringLiteral(" - ") + chosen);
    UpdateButtons();
}

void TfmFileView::reject() {
    // Answering No keeps the dialog open; an unmodified text closes without asking.
    if (memo_->document()->isModified() && !messages_.AskYesNo(UnsavedChangesText(), false)) return;
    QDialog::reject();
}

}  // namespace wardbank
