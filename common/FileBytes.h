#pragma once
#include <QByteArray>
#include <QString>

class QFile;

// The whole of an open file in one buffer, sized from the file once (a file
// that grows meanwhile is read to its new end). A large buffer asks the
// system for huge pages, where it gives them on request: a 20 MB file then
// costs a dozen page faults instead of five thousand. Returns the system's
// words for a failed read, or an empty string.
QString readFileBytes(QFile &file, QByteArray &bytes);

// The same for a regular file named fileName, opened here; false for any
// other file (a pipe gives its bytes once, to whoever opens it first, so it
// is left unopened) and for a file that cannot be opened or read.
bool readRegularFileBytes(const QString &fileName, QByteArray &bytes);
