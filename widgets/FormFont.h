#pragma once
#include <QFont>

// The dialog font the forms are laid out for, at a given pixel height.
// The forms have fixed label widths measured with a narrow dialog font; the
// usual Linux UI font (DejaVu Sans) runs past them, so a metric-compatible
// narrow sans is preferred when installed, else the platform's UI font.
QFont FormFont(int pixelSize, bool bold = false);
