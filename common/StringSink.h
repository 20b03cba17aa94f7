#pragma once
#include <QString>
#include <functional>

// Every reader hands its strings, one at a time and in file order, to a sink:
// the window's AddLanguageString, the command line, a test or a fuzzer.
using StringSink = std::function<void(const QString &id, const QString &text)>;
