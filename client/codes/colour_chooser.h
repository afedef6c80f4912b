#pragma once
// The colour dialog behind a small interface, so window tests choose a colour without a
// modal dialog. QtColourChooser shows the real one.

#include <QColor>

class QWidget;

namespace wardbank {

class ColourChooser {
public:
    virtual ~ColourChooser() = default;
    // Opens on colour; true with the chosen colour in it when the user confirmed.
    virtual bool ChooseColour(QWidget* parent, QColor& colour) = 0;
};

class QtColourChooser : public ColourChooser {
public:
    bool ChooseColour(QWidget* parent, QColor& colour) override;
};

}  // namespace wardbank
