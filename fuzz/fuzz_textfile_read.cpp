// Any bytes into the language text reader. Its rules are simple enough to
// restate independently (TextModel.h), so every input is also checked
// against that model: the same (ID, text) pairs in the same order.
#include "FuzzSupport.h"
#include "TextModel.h"
#include "textfile/LanguageTextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    StringPairs got;
    readLanguageTextBytes(bytes, [&](const QString &id, const QString &text) { got.append({id, text}); });

    // How a lone last byte reads is left open; either plausible reading is fine.
    const StringPairs expected = textReaderModel(bytes, false);
    const bool matches = got == expected || (size % 2 == 1 && got == textReaderModel(bytes, true));
    FUZZ_CHECK(matches, QStringLiteral("got %1\n  expected %2").arg(describePairs(got), describePairs(expected)));
    return 0;
}
