/*
 * Converts a record table into interchange units and back, writes units out through a form, and
 * renders a whole document as text so two readings can be compared. unitsFromTable first rejects
 * repeated IDs, then fills the header and returns a walk that refills one unit per record and
 * hands it to a visitor. The walk holds the table by reference, so it must run while the table
 * lives. buildUnits and saveUnits always call the form's check before its write. UnitsOutput
 * gathers written pieces in memory and passes them to the device only when handOn is called.
 */
#include "interchange/InterchangeDocument.h"
#include "interchange/InterchangeUpdate.h"
#include "common/WholeFile.h"
#include "records/LineBreaks.h"

#include <QBuffer>

namespace InterchangeText {

// Each LineBreaks::Escaped sequence becomes a newline; toTable does the reverse. A table text that
// already holds a raw newline does not survive the round trip: toTable escapes it too.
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

namespace {

// Each ID once: the table knows the first row of each ID, any other is a
// repeat.
Result idsOnce(const RecordTable &table)
{
    // Rows are numbered from 1 through RecordCount. FindRowByID gives the first row of an ID, so
    // an ID in rows 2 and 5 passes at row 2 and fails at row 5 with "records 2 and 5".
    for (int row = 1; row <= table.RecordCount(); ++row) {
        const TranslationRecord &rec = table.record(row);
        if (const int first = table.FindRowByID(rec.id); first != row)
            return Result::failure(
                QStringLiteral("ID \"%1\" occurs twice (records %2 and %3); a PO or XLIFF file holds each ID once")
                    .arg(rec.id)
                    .arg(first)
                    .arg(row));
    }
    return Result::success();
}

void fillUnit(InterchangeUnit &unit, const TranslationRecord &rec, bool templateOnly)
{
    unit.id = rec.id;
    unit.source = rec.source;
    // Template-only units never set target or needsReview; because one unit is reused by the walk,
    // they keep their default values for every record.
    if (!templateOnly) {
        unit.target = rec.dest;
        // Only a non-empty translation can be flagged for review, and only when its mark is
        // MarkAutoFilled.
        unit.needsReview = !rec.dest.isEmpty() && rec.mark == MarkAutoFilled;
    }
}

} // namespace

TableUnits unitsFromTable(const RecordTable &table, const QString &languageId, const QString &languageName,
                          bool templateOnly)
{
    TableUnits out;
    out.withoutUnits.result = idsOnce(table);
    // On failure the walk is left empty, so callers must test withoutUnits.result before running
    // units.
    if (!out.withoutUnits.result)
        return out;
    InterchangeDocument &doc = out.withoutUnits.document;
    // Template documents carry no language ID or name; the has-flags keep their default value.
    if (!templateOnly) {
        doc.languageId = languageId;
        doc.hasLanguageId = true;
        doc.languageName = languageName;
        doc.hasLanguageName = true;
    }
    // Each run of the walk reads the table afresh, so it reflects the table as it stands at call
    // time.
    out.units = [&table, templateOnly](const UnitVisit &visit) {
        // One unit, refilled for each record: only its three texts and the
        // review flag ever change.
        InterchangeUnit unit;
        for (int row = 1; row <= table.RecordCount(); ++row) {
            fillUnit(unit, table.record(row), templateOnly);
            // The first visit that fails stops the walk, and its result is returned unchanged.
            if (Result r = visit(unit); !r)
                return r;
        }
        return Result::success();
    };
    return out;
}

Result buildUnits(const UnitsForm &form, const InterchangeDocument &withoutUnits, const UnitWalk &units,
                  const InterchangeWriteOptions &options, QByteArray &bytes)
{
    // A rejected document leaves bytes untouched; they are cleared only once the check passes.
    if (Result r = form.check(withoutUnits, units, options); !r)
        return r;
    bytes.clear();
    // The buffer writes into bytes, so form.write fills the caller's array directly.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return form.write(withoutUnits, units, options, buffer);
}

Result saveUnits(const UnitsForm &form, const QString &fileName, const InterchangeDocument &withoutUnits,
                 const UnitWalk &units, const InterchangeWriteOptions &options)
{
    if (Result r = form.check(withoutUnits, units, options); !r)
        return r;
    // form.write runs only inside writeWholeFile, and only after the check has passed.
    return writeWholeFile(fileName, [&](QIODevice &file) { return form.write(withoutUnits, units, options, file); });
}

Result saveTableUnits(const UnitsForm &form, const QString &fileName, const RecordTable &table,
                      const QString &languageId, const QString &languageName, const InterchangeWriteOptions &options)
{
    const TableUnits walk = unitsFromTable(table, languageId, languageName, options.templateOnly);
    if (!walk.withoutUnits.result)
        return walk.withoutUnits.result;
    return saveUnits(form, fileName, walk.withoutUnits.document, walk.units, options);
}

UnitsOutput::UnitsOutput(QIODevice &device) : m_device(device)
{
    // Room for HandOnAt bytes plus 64 KiB, so the block can fill past the hand-on size without
    // reallocating.
    m_block.reserve(HandOnAt + (qsizetype(64) << 10));
    open(QIODevice::WriteOnly);
}

qint64 UnitsOutput::writeData(const char *data, qint64 size)
{
    // Pieces are only collected here and always reported as fully written; nothing reaches the
    // device until handOn.
    m_block.append(data, qsizetype(size));
    return size;
}

bool UnitsOutput::handOn()
{
    // Once a device write falls short, m_failed stays set, every later block is dropped, and
    // handOn returns false from then on.
    if (!m_failed && !m_block.isEmpty() && m_device.write(m_block) != m_block.size())
        m_failed = true;
    // Emptied, its room kept for the next pieces.
    m_block.resize(0);
    return !m_failed;
}

UnitWalk walkUnits(const InterchangeDocument &document)
{
    // Captures the document by reference: the walk must not outlive it.
    return [&document](const UnitVisit &visit) {
        for (const InterchangeUnit &unit : document.units)
            if (Result r = visit(unit); !r)
                return r;
        return Result::success();
    };
}

InterchangeRead documentFromTable(const RecordTable &table, const QString &languageId,
                                  const QString &languageName, bool templateOnly)
{
    TableUnits walk = unitsFromTable(table, languageId, languageName, templateOnly);
    InterchangeRead out = std::move(walk.withoutUnits);
    if (!out.result)
        return out;
    out.document.units.reserve(table.RecordCount());
    (void)walk.units([&out](const InterchangeUnit &unit) { // never fails
        out.document.units.append(unit);
        return Result::success();
    });
    return out;
}

void applyInterchange(const InterchangeDocument &document, bool isSource, RecordTable &table,
                      QString &languageId, QString &languageName)
{
    // A source document appends one new record per unit and leaves the language ID and name as
    // they were.
    if (isSource) {
        table.reserve(table.RecordCount() + int(document.units.size()));
        for (const InterchangeUnit &unit : document.units)
            table.AddLanguageString(true, unit.id, unit.source);
        return;
    }
    // Translations are merged into existing records; an empty string goes as the last argument.
    updateFromInterchange(document, table, languageId, languageName, QString());
}

namespace {

// Quotes and backslashes get a backslash in front, and units below 0x20 become \x with two hex
// digits, so a newline reads \x0a and each output line stays on one line.
QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

QString quotedList(const QStringList &list)
{
    QStringList parts;
    for (const QString &s : list)
        parts << quoted(s);
    return u'[' + parts.join(u',') + u']';
}

// An attribute as a writer writes it: namespace and local name, or the
// qualified name where there is no namespace.
QString describeAttributes(const QXmlStreamAttributes &attributes)
{
    QString out;
    for (const QXmlStreamAttribute &a : attributes) {
        // An attribute that has a namespace is written as {uri}name, whatever prefix it carried,
        // so two readers that pick different prefixes still describe it the same way.
        const QString name = a.namespaceUri().isEmpty() ? a.qualifiedName().toString()
                                                        : u'{' + a.namespaceUri().toString() + u'}' + a.name().toString();
        out += u' ' + name + u'=' + quoted(a.value().toString());
    }
    return out;
}

} // namespace

// Every field of the header and of each unit goes on its own labelled line. Equal text means the
// two documents match in everything a reader fills.
QString describeInterchangeDocument(const InterchangeDocument &d)
{
    QString out;
    out += QStringLiteral("languageId %1 %2\n").arg(d.hasLanguageId).arg(quoted(d.languageId));
    out += QStringLiteral("languageName %1 %2\n").arg(d.hasLanguageName).arg(quoted(d.languageName));
    out += QStringLiteral("languageCode %1 source %2\n").arg(quoted(d.languageCode), quoted(d.sourceLanguageCode));
    for (const auto &field : d.otherHeaderFields)
        out += QStringLiteral("header %1 %2\n").arg(quoted(field.first), quoted(field.second));
    out += QStringLiteral("headerComments %1\n").arg(quotedList(d.headerComments));
    const auto describeUnits = [&out](const QList<InterchangeUnit> &units, const char *kind) {
        for (const InterchangeUnit &u : units) {
            out += QStringLiteral("%1 %2 line %3 review %4 locked %5\n")
                       .arg(QLatin1String(kind), quoted(u.id))
                       .arg(u.line)
                       .arg(u.needsReview)
                       .arg(u.locked);
            out += QStringLiteral("  source %1\n  target %2\n").arg(quoted(u.source), quoted(u.target));
            // Each isNull flag is printed beside its text, so a missing previous source and an
            // empty one describe differently.
            out += QStringLiteral("  previous %1 %2 id %3 %4\n")
                       .arg(u.previousSource.isNull())
                       .arg(quoted(u.previousSource))
                       .arg(u.previousId.isNull())
                       .arg(quoted(u.previousId));
            out += QStringLiteral("  comments %1 %2 %3 %4\n")
                       .arg(quotedList(u.translatorComments), quotedList(u.extractedComments),
                            quotedList(u.references), quotedList(u.otherFlags));
            out += QStringLiteral("  plural %1 %2\n").arg(quoted(u.pluralSource), quotedList(u.pluralTargets));
            out += QStringLiteral("  notes %1\n  attributes%2\n").arg(quotedList(u.notes), describeAttributes(u.preservedAttributes));
            // Preserved XML is listed event by event; end tags carry no name, because their order
            // alone pairs them with their starts.
            for (const XmlEvent &e : u.preservedXml) {
                switch (e.kind) {
                case XmlEvent::Start: {
                    out += QStringLiteral("  <{%1}%2").arg(e.namespaceUri, e.name);
                    for (const QXmlStreamNamespaceDeclaration &ns : e.namespaceDeclarations)
                        out += QStringLiteral(" xmlns:%1=%2").arg(ns.prefix().toString(), quoted(ns.namespaceUri().toString()));
                    out += describeAttributes(e.attributes) + QStringLiteral(">\n");
                    break;
                }
                case XmlEvent::End:
                    out += QStringLiteral("  </>\n");
                    break;
                case XmlEvent::Text:
                    out += QStringLiteral("  text %1\n").arg(quoted(e.text));
                    break;
                }
            }
        }
    };
    describeUnits(d.units, "unit");
    // Obsolete units follow the live ones under their own label, so a unit moved from one list to
    // the other changes the text.
    describeUnits(d.obsoleteUnits, "obsolete");
    return out;
}
