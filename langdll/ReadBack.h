#pragma once
#include <QByteArrayView>
#include <QString>
#include <utility>
#include <vector>

// The writer's proof: a built module must read back, through the very reader
// that opens language DLLs, as exactly the strings it was meant to hold
// (ID and escaped text, in reading order).
using ExpectedStrings = std::vector<std::pair<QString, QString>>;
bool readsBackAs(QByteArrayView image, const ExpectedStrings &expected);
