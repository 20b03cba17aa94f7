#pragma once
#include "common/Result.h"
#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;
#include <functional>

class QFileDevice;

// How a whole-file write ended. When it failed, `touched` says whether the
// target may have changed (only a write in place, after the target was
// opened and the room for the new content reserved, can leave it cut), and
// `begun` whether the failure came after the file could be created, for the
// writers whose messages tell "cannot be created" from "cannot be saved".
struct WholeFileWrite
{
    bool ok = true;
    bool begun = false;
    bool touched = false;
    // A streamed write found a target it can only write from bytes at hand.
    bool needsBytes = false;
    // The system's words for what went wrong ("No space left on device").
    QString cause;
};

// Writes the bytes to fileName and checks every write, flush and close.
// A regular file is written beside the target and renamed over it, so a
// failure leaves the old file whole; in a folder that takes no new file an
// existing target we may write is written in place, after the disk has been
// made to hold the new length. A FIFO, device or socket (also one reached
// through /dev/stdout) is written into, never replaced; a symbolic link
// stays one, the file it leads to is written.
WholeFileWrite writeWholeFileChecked(const QString &fileName, const QByteArray &bytes);

// The same, as "Cannot create file \"<full name>\". <cause>" on failure.
Result writeWholeFile(const QString &fileName, const QByteArray &bytes);

// The same for a file written piece by piece: write gets the open file and
// may write and seek in it. A failure it returns with a message of its own
// leaves the old file and is passed on; one without a message is a failed
// write and reads as above.
Result writeWholeFile(const QString &fileName, const std::function<Result(QFileDevice &file)> &write);

// The same for content produced piece by piece: write gets the open file
// and may write and seek in it. Into a regular file the pieces go straight
// to the file beside the target, never held together in memory. A failure
// write returns with a message of its own leaves the old file and is passed
// on; one without a message is a failed write and reads as above.
Result writeWholeFile(const QString &fileName, const std::function<Result(QIODevice &file)> &write);
