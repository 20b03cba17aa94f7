#pragma once
#include "common/Result.h"
#include <QByteArray>
#include <QString>
#include <functional>

class QFileDevice;

// Writes the bytes whole (temporary file and rename) or leaves the old file;
// "Cannot create file \"<name>\". <reason>" when that fails.
Result writeWholeFile(const QString &fileName, const QByteArray &bytes);

// The same for a file written piece by piece: write gets the open file and
// may write and seek in it. A failure it returns with a message of its own
// leaves the old file and is passed on; one without a message is a failed
// write and reads as above.
Result writeWholeFile(const QString &fileName, const std::function<Result(QFileDevice &file)> &write);
