#pragma once
// TfmFileView, the memo-file editor that also serves as the notice viewer: a plain-text
// editor under a tool bar. The opener sets the read-only and word-wrap flags and optionally
// a file path before showing it. Files are read and written as CP949 with CR LF line ends.

#include <QDialog>
#include <QPrinter>

class QPlainTextEdit;
class QToolButton;

namespace wardbank {

class MessageService;
class Choosers;

inline QString FileViewCaption() {
    return QStringLiteral("메모 파일 편집");
}
inline QString UnsavedChangesText() {
    return QStringLiteral(
        "입력 또는 수정한 내용이 저장되지 않았습니다.\r\r무시하고 진행하시겠습니까?");
}

class TfmFileView : public QDialog {
    Q_OBJECT
public:
    TfmFileView(MessageService& messages, Choosers& choosers, QString programFolder,
                QWidget* parent = nullptr);

    void SetReadOnly(bool readOnly) { read_only_ = readOnly; }
    void SetWordWrap(bool wordWrap) { word_wrap_ = wordWrap; }
    void SetFilePath(const QString& path) { path_ = path; }
    const QString& FilePath() const { return path_; }
    QPlainTextEdit* Memo() const { return memo_; }

    // Larger files are refused as a load error.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    void BtnOpenDlgClick();
    void BtnFontClick();
    void BtnPrnSetClick();
    void BtnPrintClick();
    void btnSaveClick();
    void BtnExitClick() { close(); }

    // Closing (Esc, the frame, BtnExit) asks first when the text is modified; No keeps it open.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool LoadFile(const QString& path);
    void UpdateButtons();

    MessageService& messages_;
    Choosers& choosers_;
    QString program_folder_;
    QString path_;
    bool read_only_ = false;
    bool word_wrap_ = false;
    bool activated_ = false;
    QPlainTextEdit* memo_;
    QToolButton* open_;
    QToolButton* print_;
    QToolButton* save_;
    QPrinter printer_;
};

}  // namespace wardbank
