// Any bytes into the XLIFF reader twice: through the fast reader of the usual
// subset of XML, and through QXmlStreamReader. Wherever the fast reader takes
// a document, QXmlStreamReader must take it too and give the same document,
// and both must write it back to the same bytes. Where it does not take one,
// the file is read by QXmlStreamReader alone, so nothing is to be compared.
#include "FuzzSupport.h"
#include "interchange/XliffFile.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = QStringLiteral("fuzz.xlf");
    const InterchangeRead fast = XliffReading::readWithSubsetReader(bytes, name);
    if (!fast.result)
        return 0;
    const InterchangeRead qt = XliffReading::readWithQtReader(bytes, name);
    FUZZ_CHECK(qt.result, QStringLiteral("taken by the subset reader only; QXmlStreamReader says ") + qt.result.message);
    const QString fastText = describeInterchangeDocument(fast.document);
    const QString qtText = describeInterchangeDocument(qt.document);
    FUZZ_CHECK(fastText == qtText, QStringLiteral("subset reader:\n") + fastText.left(4000)
                                       + QStringLiteral("\nQXmlStreamReader:\n") + qtText.left(4000));

    QByteArray fastBytes;
    QByteArray qtBytes;
    const Result fastBuilt = buildXliff(fast.document, {}, fastBytes);
    const Result qtBuilt = buildXliff(qt.document, {}, qtBytes);
    FUZZ_CHECK(bool(fastBuilt) == bool(qtBuilt) && fastBuilt.message == qtBuilt.message && fastBytes == qtBytes,
               QStringLiteral("written back differently"));
    return 0;
}
