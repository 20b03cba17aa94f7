#pragma once
#include <QString>
#include <utility>

// Errors in the core are values, never to be dropped unread: the window turns the message into the box
// the command calls for, the command line prints it. The message is the
// user's fixed text; the reason, when there is one, says what exactly was
// wrong (which structure, which offset) for those who look closer.
struct [[nodiscard]] Result
{
    bool ok = true;
    QString message;
    QString reason;

    static Result success() { return {}; }
    static Result failure(QString msg, QString why = {}) { return {false, std::move(msg), std::move(why)}; }
    explicit operator bool() const { return ok; }
};
