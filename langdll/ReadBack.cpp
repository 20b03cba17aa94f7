#include "langdll/ReadBack.h"
#include "langdll/LanguageDllReader.h"

bool readsBackAs(QByteArrayView image, const ExpectedStrings &expected)
{
    size_t next = 0;
    bool same = true;
    const Result read = readLanguageDllBytes(image, QString(), [&](const QString &id, const QString &text) {
        if (next >= expected.size() || expected[next].first != id || expected[next].second != text)
            same = false;
        ++next;
    });
    return read.ok && same && next == expected.size();
}
