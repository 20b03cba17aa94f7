#pragma once
#include "common/Result.h"
#include <QByteArray>
#include <QString>

// Writes the bytes whole (temporary file and rename) or leaves the old file;
// "Cannot create file \"<name>\". <reason>" when that fails.
Result writeWholeFile(const QString &fileName, const QByteArray &bytes);
