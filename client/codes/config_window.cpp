/*
 * Builds the environment window around its config logic object. Both pages are always built so
 * their editors exist, but only the page for the menu tag becomes a tab and the other is hidden.
 * The colour buttons go through the injected ColourChooser, and each confirmed colour is written
 * to logic_ and repainted on its swatch. OK passes the three password texts to logic_ and closes
 * only when Confirm succeeds. Otherwise, on the password page, the editor logic_ names is focused
 * with its text selected.
 */
#include "client/codes/config_window.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/codes/colour_chooser.h"

namespace wardbank {

namespace {

QLineEdit* MaskedEditor(QWidget* parent, const char* name) {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QString::fromLatin1(name));
    // Password echo mode hides what is typed.
    editor->setEchoMode(QLineEdit::Password);
    return editor;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, a focused button does not become the dialog's default, so Enter does
    // not press it.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TfmConfig::TfmConfig(MessageService& messages, FirmIni settings, const QString& pictureFolder,
                     int tag, ColourChooser& colours, QWidget* parent)
    : QDialog(parent),
      logic_(messages, std::move(settings), pictureFolder, ConfigPageOfTag(tag)),
      colours_(colours) {
    setObjectName(QStringLiteral("fmConfig"));
    setWindowTitle(ConfigCaption(logic_.Page()));
    // logic_ is opened before the pages are built, so the picture list and colours show the loaded
    // values.
    logic_.Open();

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    // Only the page of the chosen entry is there; the other is built for its values only.
    QWidget* password = BuildPasswordPage();
    QWidget* screen = BuildScreenPage();
    if (logic_.Page() == TConfigPage::Password) {
        pages_->addTab(password, QStringLiteral("S/W 비밀번호"));
        // The hidden page stays a child of the dialog, so edOld_, edNew_ and edConfirm_ can still
        // be read in BtnOkClick.
        screen->hide();
    } else {
        pages_->addTab(screen, QStringLiteral("화 면 설 정"));
        password->hide();
    }

    QPushButton* ok = Button(this, "BtnOk", QStringLiteral(" 확 인"));
    QPushButton* cancel = Button(this, "BtnCancel", QStringLiteral(" 취 소"));
    connect(ok, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);

    // Painted only after both swatches exist.
    ShowColours();
    if (logic_.Page() == TConfigPage::Password)
        edOld_->setFocus();
    else
        pictures_->setFocus();
}

TfmConfig::~TfmConfig() = default;

void TfmConfig::Run(MessageService& messages, FirmIni settings, const QString& pictureFolder,
                    int tag, QWidget* parent) {
    // The chooser lives on the stack for the modal run, and the window holds it by reference.
    QtColourChooser colours;
    TfmConfig window(messages, std::move(settings), pictureFolder, tag, colours, parent);
    window.exec();
}

QWidget* TfmConfig::BuildPasswordPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    edOld_ = MaskedEditor(page, "edOldPassword");
    edNew_ = MaskedEditor(page, "edNewPassword");
    edConfirm_ = MaskedEditor(page, "edConfirmPassword");
    form->addRow(QStringLiteral("기존 비밀번호"), edOld_);
    form->addRow(QStringLiteral("새 비밀번호"), edNew_);
    form->addRow(QStringLiteral("새 비밀번호 확인"), edConfirm_);
    return page;
}

QFrame* TfmConfig::Swatch(const char* name) {
    auto* swatch = new QFrame(this);
    swatch->setObjectName(QString::fromLatin1(name));
    swatch->setFrameShape(QFrame::Box);
    // Without background filling, the palette's Window colour set in ShowColours would not be
    // painted.
    swatch->setAutoFillBackground(true);
    swatch->setMinimumSize(60, 20);
    return swatch;
}

QWidget* TfmConfig::BuildScreenPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    pictures_ = new QListWidget(page);
    pictures_->setObjectName(QStringLiteral("lstPicture"));
    pictures_->addItems(logic_.Pictures());
    // The row is set before the signal is connected, so this first choice is not sent back to
    // logic_.
    pictures_->setCurrentRow(logic_.SelectedPicture());
    connect(pictures_, &QListWidget::currentRowChanged, this,
            [this](int row) { logic_.SelectPicture(row); });
    textSwatch_ = Swatch("shpTextColor");
    backSwatch_ = Swatch("shpBackColor");
    QPushButton* textButton = Button(page, "BtnTextColor", QStringLiteral("..."));
    QPushButton* backButton = Button(page, "BtnBackColor", QStringLiteral("..."));
    connect(textButton, &QPushButton::clicked, this, [this] { BtnTextColourClick(); });
    connect(backButton, &QPushButton::clicked, this, [this] { BtnBackColourClick(); });

    grid->addWidget(new QLabel(QStringLiteral("초기화면 그림"), page), 0, 0, 1, 3);
    grid->addWidget(pictures_, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("공지사항 글자색"), page), 2, 0);
    grid->addWidget(textSwatch_, 2, 1);
    grid->addWidget(textButton, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("공지사항 바탕색"), page), 3, 0);
    grid->addWidget(backSwatch_, 3, 1);
    grid->addWidget(backButton, 3, 2);
    return page;
}

void TfmConfig::ShowColours() {
    // Each swatch shows its colour through the Window role of its own palette.
    for (auto [swatch, colour] : {std::pair{textSwatch_, logic_.TextColour()},
                                  std::pair{backSwatch_, logic_.BackColour()}}) {
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, colour);
        swatch->setPalette(palette);
    }
}

void TfmConfig::BtnTextColourClick() {
    QColor colour = logic_.TextColour();
    // A cancelled choice changes neither logic_ nor the swatches.
    if (!colours_.ChooseColour(this, colour)) return;
    logic_.SetTextColour(colour);
    ShowColours();
}

void TfmConfig::BtnBackColourClick() {
    QColor colour = logic_.BackColour();
    if (!colours_.ChooseColour(this, colour)) return;
    logic_.SetBackColour(colour);
    ShowColours();
}

void TfmConfig::BtnOkClick() {
    // The password texts are passed on either page. On the screen page they come from the hidden,
    // untouched editors.
    logic_.SetPasswords(edOld_->text(), edNew_->text(), edConfirm_->text());
    if (logic_.Confirm()) {
        accept();
        return;
    }
    if (logic_.Page() != TConfigPage::Password) return;
    // The Old editor gets focus for TPasswordEditor::Old, and edNew_ for any other value.
    QLineEdit* wrong = logic_.FocusEditor() == TPasswordEditor::Old ? edOld_ : edNew_;
    wrong->setFocus();
    wrong->selectAll();
}

}  // namespace wardbank
