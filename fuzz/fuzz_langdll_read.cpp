// Hostile bytes into the language DLL reader: no crash, no hang, no
// allocation beyond the input, and whatever comes out keeps the promises the
// reader makes to the record table.
#include "FuzzSupport.h"
#include "langdll/LanguageDllReader.h"

#include <QByteArrayView>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView image(data, qsizetype(size));
    long previousId = -1;
    const Result r = readLanguageDllBytes(image, QStringLiteral("fuzz.dll"), [&](const QString &id, const QString &text) {
        bool isNumber = false;
        const long n = id.toLong(&isNumber);
        FUZZ_CHECK(isNumber && n >= 0 && n <= 65535, QStringLiteral("ID '%1'").arg(id));
        // Plain decimal: no sign, no spaces, no leading zeros.
        FUZZ_CHECK(id == QString::number(n), QStringLiteral("ID '%1'").arg(id));
        // Blocks in ascending order, slots in ascending order, each block once.
        FUZZ_CHECK(n > previousId, QStringLiteral("ID %1 after %2").arg(n).arg(previousId));
        previousId = n;
        // An entry whose first unit is NUL is not empty, yet its text is: it
        // still comes through, as the platform's string loader hands it over.
        // At most 7999 code units are read, and escaping turns one LF into four.
        FUZZ_CHECK(text.size() <= 4 * 7999, QStringLiteral("text of %1 units").arg(text.size()));
        FUZZ_CHECK(!text.contains(QChar(u'\n')), QStringLiteral("unescaped LF in ID %1").arg(id));
        FUZZ_CHECK(!text.contains(QChar(u'\0')), QStringLiteral("NUL kept in ID %1").arg(id));
    });
    if (!r.ok) {
        FUZZ_CHECK(r.message == QStringLiteral("Can't load language DLL: fuzz.dll"), r.message);
        FUZZ_CHECK(!r.reason.isEmpty(), QStringLiteral("a refusal without a reason"));
    }
    return 0;
}
