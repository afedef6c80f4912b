#pragma once
// The program's pictures, drawn at run time so the program folder needs no picture files:
// the application icon, the background, the normal and hot faces of the image buttons and
// the 32 by 32 tool-button pictures other windows borrow.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace wardbank {

QIcon AppIcon();
QPixmap AppIconPixmap(int size);

// The background picture of the main window (stretched into the given size).
QPixmap BackgroundPicture(QSize size);

// One face of an image button: a rounded plate with a glyph and a caption; the hot face is
// lighter and framed.
enum class ButtonGlyph { Batch, PcBanking, Transfer, Exit };
QPixmap ButtonPicture(ButtonGlyph glyph, const QString& caption, bool hot, QSize size);

// The 32 by 32 tool-button pictures (BtnImageList); disabled ones are greyed by Qt.
enum class ToolPicture { Open, Font, PrintSetup, Print, Save, Exit };
QIcon ToolIcon(ToolPicture picture);

// "NanumGothic" when installed, else the default family, at the given pixel size.
QFont KoreanFont(int pixelSize = 13);

}  // namespace wardbank
