#pragma once
#include "records/RecordTable.h"
#include "common/Result.h"
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <functional>

// One step of an XML element an XLIFF reader does not interpret, kept so the
// element can be written back as it came (namespaces and attributes too).
struct XmlEvent
{
    enum Kind : quint8 { Start, End, Text };
    Kind kind = Text;
    QString namespaceUri;
    QString name;
    QString text;
    QXmlStreamAttributes attributes;
    QXmlStreamNamespaceDeclarations namespaceDeclarations;
};

// One string of a PO or XLIFF file, its texts in the table's form (line
// breaks escaped). An empty target means the string is not translated.
struct InterchangeUnit
{
    QString id;
    QString source;
    QString target;
    bool needsReview = false; // PO "fuzzy", XLIFF needs-review state

    // Where the unit starts in its file (1-based); 0 when it was not read
    // from a file. Reports name it.
    int line = 0;
    // The source text the translation was made for, when the file says it
    // differs from source (PO "#| msgid", table form); null when none.
    QString previousSource;
    // What a translator's file holds beyond the texts, carried through an
    // update untouched: PO "# " translator comments, "#." extracted comments
    // and "#:" references (each without its marker), flags other than fuzzy.
    QStringList translatorComments;
    QStringList extractedComments;
    QStringList references;
    QStringList otherFlags;
    // XLIFF translate="no" on the unit or an enclosing group: never merged.
    bool locked = false;
    // XLIFF: the texts of the unit's <note>s, and every child element other
    // than <source> and <target> (notes included) and every attribute we do
    // not read, written back as they came.
    QStringList notes;
    QList<XmlEvent> preservedXml;
    QXmlStreamAttributes preservedAttributes;
    // The ID the translation was made under, when the file names one
    // (PO "#| msgctxt"); null when none.
    QString previousId;
    // An obsolete PO entry with plural forms: its msgid_plural and every
    // msgstr[N] (target holds the first); null and empty otherwise.
    QString pluralSource;
    QStringList pluralTargets;
};

// A whole PO or XLIFF file as read, or as about to be written.
struct InterchangeDocument
{
    QList<InterchangeUnit> units;
    // The two language boxes as the file gives them: our own header or
    // attribute first, else the ID from the language code and no name; the
    // flags tell whether the file had a value for each.
    QString languageId;
    bool hasLanguageId = false;
    QString languageName;
    bool hasLanguageName = false;
    QString languageCode;       // PO "Language", XLIFF target-language
    QString sourceLanguageCode; // XLIFF source-language

    // PO header fields other than those our writer sets itself, in file
    // order, and the translator comments above the header entry.
    QList<QPair<QString, QString>> otherHeaderFields;
    QStringList headerComments;
    // Entries the file keeps but does not use (PO "#~"): never merged,
    // written back as they came so a string that returns finds them.
    QList<InterchangeUnit> obsoleteUnits;
};

struct InterchangeRead
{
    Result result;
    InterchangeDocument document;
};

// What a writer needs beyond the table and the two boxes.
struct InterchangeWriteOptions
{
    QString originalName;                    // the source file's name
    QString sourceLanguageCode = QStringLiteral("en");
    bool templateOnly = false;               // .pot: no translations, no boxes
};

// How texts cross between the table and PO/XLIFF files.
//
// The table holds a line break as the escape backslash r backslash n; PO and
// XLIFF hold it as a real LF, which is what other tools show and edit as a
// line break, and LF comes back as the escape. Everything else passes as it
// is: a literal backslash (backslash n included), a lone CR, TAB, characters
// outside the BMP. A raw LF cannot reach the table (every reader and the memo
// escape it); if one did, it is written as a line break and returns as the
// escape.
//
// PO: gettext's library writes the quoted strings; it escapes \\ \" \n \r \t
// and writes \a \b \v \f for BEL, BS, VT and FF, which translate-toolkit reads
// as two literal characters, so those four are put back as raw bytes. Raw
// control characters are valid inside PO strings and every reader (gettext,
// translate-toolkit, lconvert) keeps them. NUL and EOT (gettext's context
// separator) cannot be written.
//
// XLIFF: TAB and LF are written as they are (xml:space="preserve"). XML 1.0
// cannot carry U+0001-U+001F other than TAB/LF/CR, nor U+FFFE/U+FFFF, and XML
// readers turn a literal CR into LF, so those characters and CR are written as
// an inline element <ph id="phN" ctype="x-ch-NAME">CONTENT</ph>, where NAME is
// cr/bel/bs/vt/ff or 0xNN: CR holds the character reference &#13; (kept by
// every reader, lconvert included, which drops CR from plain text), BEL, BS,
// VT and FF hold lconvert's escape (\a \b \v \f), the others are empty
// (lconvert cannot read them from any well-formed XLIFF). Our reader takes the
// character from ctype. translate-toolkit keeps the element as a placeable.
//
// Neither form can carry an unpaired surrogate: writing one is refused. An
// empty destination is no translation, whatever the record's mark.
namespace InterchangeText {
QString toExchange(const QString &tableText);
QString toTable(const QString &exchangeText);
} // namespace InterchangeText

// The document for a table and the two boxes: one unit per record in table
// order; the destination becomes the target, auto-filled records need review.
// Fails when an ID occurs twice (a file holds each ID once).
InterchangeRead documentFromTable(const RecordTable &table, const QString &languageId,
                                  const QString &languageName, bool templateOnly);

// The units a writer takes, in order and one at a time: visit gets each
// unit; the first failure it returns ends the walk and is returned.
using UnitVisit = std::function<Result(const InterchangeUnit &unit)>;
using UnitWalk = std::function<Result(const UnitVisit &visit)>;

// The walk over a document's units.
UnitWalk walkUnits(const InterchangeDocument &document);

// What documentFromTable gives, without a document that holds every unit at
// once (for 65,536 records some 23 MB, mostly empty lists): the document
// with the boxes and no units, and the walk that makes each unit from its
// record as it is visited. The walk lives no longer than the table. Fails
// as documentFromTable fails.
struct TableUnits
{
    InterchangeRead withoutUnits;
    UnitWalk units;
};
TableUnits unitsFromTable(const RecordTable &table, const QString &languageId, const QString &languageName,
                          bool templateOnly);

// A form's writer in two steps: check gives the first refusal of the
// document and its units, before any file is opened, and write then puts the
// bytes out piece by piece (see UnitsOutput) and fails only where the device
// does. Each step walks the units once.
struct UnitsForm
{
    Result (*check)(const InterchangeDocument &withoutUnits, const UnitWalk &units,
                    const InterchangeWriteOptions &options);
    Result (*write)(const InterchangeDocument &withoutUnits, const UnitWalk &units,
                    const InterchangeWriteOptions &options, QIODevice &device);
};

// The form's bytes for a document and units, held whole; or the first refusal.
Result buildUnits(const UnitsForm &form, const InterchangeDocument &withoutUnits, const UnitWalk &units,
                  const InterchangeWriteOptions &options, QByteArray &bytes);
// The same written whole to fileName: checked first, so that a refusal
// touches no file, then written as it is made, never held whole in memory.
Result saveUnits(const UnitsForm &form, const QString &fileName, const InterchangeDocument &withoutUnits,
                 const UnitWalk &units, const InterchangeWriteOptions &options);
// saveUnits for a table's units (unitsFromTable).
Result saveTableUnits(const UnitsForm &form, const QString &fileName, const RecordTable &table,
                      const QString &languageId, const QString &languageName, const InterchangeWriteOptions &options);

// Where a writer's bytes go: a block it appends to (block(), or through
// this device, as QXmlStreamWriter does), handed on to the device below
// each time a piece leaves it holding a quarter megabyte or more.
class UnitsOutput final : public QIODevice
{
public:
    explicit UnitsOutput(QIODevice &device);
    QByteArray &block() { return m_block; }
    // After each piece (a unit); false once the device failed a write.
    bool pieceDone() { return m_block.size() < HandOnAt || handOn(); }
    // After the last piece.
    bool finish() { return handOn(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    static constexpr qsizetype HandOnAt = qsizetype(256) << 10;
    bool handOn();

    QIODevice &m_device;
    QByteArray m_block;
    bool m_failed = false;
};

// Applies a read document. As a source: one record per unit (ID and source
// text); the boxes are not touched. As a destination: updateFromInterchange
// (InterchangeUpdate.h) with fuzzy matching, its report and carry dropped.
void applyInterchange(const InterchangeDocument &document, bool isSource, RecordTable &table,
                      QString &languageId, QString &languageName);

// Everything a document holds, one fact a line, quoted where text could be
// mistaken for the layout: two documents hold the same exactly when their
// descriptions are equal. For comparisons of readers and their messages.
QString describeInterchangeDocument(const InterchangeDocument &document);
