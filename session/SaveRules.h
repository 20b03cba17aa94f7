#pragma once
#include "common/Result.h"
#include <QString>

// The checks every save command makes before it writes, kept apart from the
// window so the command line saves under exactly the same rules.

// Name first, then ID; the texts are tested as they stand (spaces pass).
Result checkLanguageBoxes(const QString &langName, const QString &langId);

// Appends ext (".txt" or ".dll", as given) unless the name already ends in
// it, compared without regard to case. The current extension runs from the
// last period to the end, unless a folder separator or colon follows that
// period: a period in a folder name is no extension.
QString ensureExtension(const QString &fileName, const QString &ext);
