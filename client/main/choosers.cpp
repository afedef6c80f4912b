/*
 * Wraps Qt's standard file, font, page-setup and print dialogs so windows get a user's choice
 * through the Choosers interface. Each call is modal and returns only once its dialog has closed.
 */
#include "client/main/choosers.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace wardbank {

QString QtChoosers::OpenFile(QWidget* parent, const QString& startFolder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), startFolder, filter);
}

QString QtChoosers::SaveFile(QWidget* parent, const QString& startPath) {
    return QFileDialog::getSaveFileName(parent, QString(), startPath);
}

bool QtChoosers::ChooseFont(QWidget* parent, QFont& font) {
    bool ok = false;
    // The caller's font is overwritten only when the user confirms, so a cancel leaves it exactly
    // as it was.
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok) font = chosen;
    return ok;
}

bool QtChoosers::PrinterSetup(QWidget* parent, QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtChoosers::Print(QWidget* parent, QPrinter& printer, bool hasSelection) {
    QPrintDialog dialog(&printer, parent);
    // Print to file and page ranges are always offered; printing the selection is offered only
    // when the caller reports selected text.
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange;
    if (hasSelection) options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace wardbank
