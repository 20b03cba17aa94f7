#pragma once
#include "records/Result.h"
#include "records/StringSink.h"
#include <QByteArrayView>
#include <QString>

// Reads the string tables of a language DLL without running anything of it.
// Strings go to the sink as (decimal ID, text with line breaks escaped), in
// ascending block order and slot order; empty entries are skipped.
// Failure (not a usable PE image): "Can't load language DLL: " + fileName.
Result readLanguageDll(const QString &fileName, const StringSink &sink);

// The same on bytes already in memory; nameForMessage goes into the message.
Result readLanguageDllBytes(QByteArrayView image, const QString &nameForMessage, const StringSink &sink);
