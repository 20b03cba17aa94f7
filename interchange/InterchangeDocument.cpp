#include "interchange/InterchangeDocument.h"
#include "interchange/InterchangeUpdate.h"
#include "records/LineBreaks.h"

#include <QHash>

namespace InterchangeText {

QString toExchange(const QString &tableText)
{
    QString out = tableText;
    out.replace(LineBreaks::Escaped, QStringLiteral("\n"));
    return out;
}

QString toTable(const QString &exchangeText)
{
    QString out = exchangeText;
    out.replace(u'\n', LineBreaks::Escaped);
    return out;
}

} // namespace InterchangeText

InterchangeRead documentFromTable(const RecordTable &table, const QString &languageId,
                                  const QString &languageName, bool templateOnly)
{
    InterchangeRead out;
    InterchangeDocument &doc = out.document;
    if (!templateOnly) {
        doc.languageId = languageId;
        doc.hasLanguageId = true;
        doc.languageName = languageName;
        doc.hasLanguageName = true;
    }
    QHash<QString, int> firstRow;
    firstRow.reserve(table.RecordCount());
    doc.units.reserve(table.RecordCount());
    for (int row = 1; row <= table.RecordCount(); ++row) {
        const TranslationRecord &rec = table.record(row);
        const auto it = firstRow.constFind(rec.id);
        if (it != firstRow.constEnd()) {
            out.result = Result::failure(
                QStringLiteral("ID \"%1\" occurs twice (records %2 and %3); a PO or XLIFF file holds each ID once")
                    .arg(rec.id)
                    .arg(*it)
                    .arg(row));
            doc = {};
            return out;
        }
        firstRow.insert(rec.id, row);
        InterchangeUnit unit;
        unit.id = rec.id;
        unit.source = rec.source;
        if (!templateOnly) {
            unit.target = rec.dest;
            unit.needsReview = !rec.dest.isEmpty() && rec.mark == MarkAutoFilled;
        }
        doc.units.append(std::move(unit));
    }
    return out;
}

void applyInterchange(const InterchangeDocument &document, bool isSource, RecordTable &table,
                      QString &languageId, QString &languageName)
{
    if (isSource) {
        table.reserve(table.RecordCount() + int(document.units.size()));
        for (const InterchangeUnit &unit : document.units)
            table.AddLanguageString(true, unit.id, unit.source);
        return;
    }
    updateFromInterchange(document, table, languageId, languageName, QString());
}
