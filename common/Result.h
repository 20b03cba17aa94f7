#pragma once
#include <QString>
#include <utility>

// Errors in the core are values: the window turns the message into the box
// the command calls for, the command line prints it.
struct Result
{
    bool ok = true;
    QString message;

    static Result success() { return {}; }
    static Result failure(QString msg) { return {false, std::move(msg)}; }
    explicit operator bool() const { return ok; }
};
