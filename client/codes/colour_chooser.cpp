/*
 * Opens the standard Qt colour dialog on the given colour and writes the choice back only when
 * confirmed.
 */
#include "client/codes/colour_chooser.h"

#include <QColorDialog>

namespace wardbank {

bool QtColourChooser::ChooseColour(QWidget* parent, QColor& colour) {
    const QColor chosen = QColorDialog::getColor(colour, parent);
    if (!chosen.isValid()) return false;
    colour = chosen;
    return true;
}

}  // namespace wardbank
