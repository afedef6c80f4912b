#pragma once
// The file, font and printer dialogs the windows use, behind one interface so window tests
// choose without a modal dialog. QtChoosers shows the real ones.

#include <QFont>
#include <QString>

class QPrinter;
class QWidget;

namespace wardbank {

class Choosers {
public:
    virtual ~Choosers() = default;
    // An empty result means the user cancelled.
    virtual QString OpenFile(QWidget* parent, const QString& startFolder,
                             const QString& filter) = 0;
    virtual QString SaveFile(QWidget* parent, const QString& startPath) = 0;
    virtual bool ChooseFont(QWidget* parent, QFont& font) = 0;
    virtual bool PrinterSetup(QWidget* parent, QPrinter& printer) = 0;
    // The print dialog (print to file, page numbers and selection allowed); true on OK.
    virtual bool Print(QWidget* parent, QPrinter& printer, bool hasSelection) = 0;
};

class QtChoosers : public Choosers {
public:
    QString OpenFile(QWidget* parent, const QString& startFolder, const QString& filter) override;
    QString SaveFile(QWidget* parent, const QString& startPath) override;
    bool ChooseFont(QWidget* parent, QFont& font) override;
    bool PrinterSetup(QWidget* parent, QPrinter& printer) override;
    bool Print(QWidget* parent, QPrinter& printer, bool hasSelection) override;
};

}  // namespace wardbank
