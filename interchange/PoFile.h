#pragma once
#include "interchange/InterchangeDocument.h"
#include <QByteArray>
#include <QString>

#include <functional>

// gettext PO form of a language, read and written by our own code the way
// gettext's tools read and write it.
// One message per record: msgctxt = ID, msgid = source, msgstr = destination
// (empty when there is none), "fuzzy" for a record that needs review. The
// header carries Content-Type (UTF-8), Language (the code of the language-ID
// box) and the two boxes exactly in X-Qentra-Language-ID and
// X-Qentra-Language-Name.

// Reads and checks the whole file before anything is handed out. Failures
// name the file, the line and what is wrong, e.g.
// "de.po:6: end-of-line within string", "de.po:9: duplicate message definition",
// "de.po:12: ID \"100\" occurs twice (first at line 4)",
// "de.po:7: message without msgctxt (the string ID)".
// Besides the strings: comments, flags, the previous msgid, obsolete
// entries, every header field and the line each entry starts on. A UTF-8
// byte-order mark at the start is skipped.
InterchangeRead readPoFile(const QString &fileName);
// The same for bytes already in memory; fileName only names them in messages.
InterchangeRead readPoBytes(const QByteArray &bytes, const QString &fileName);
// The live units of a usual PO file (a regular file, its header first, one
// domain), each handed to take as soon as it is read, with its ID, texts and
// line only: nothing else is kept. True when the file is read whole and
// without fault; false for any fault or any file out of the usual, which
// readPoFile must then read, and whose answer and message stand. Units
// handed out before a false are to be dropped.
bool readPoUnits(const QString &fileName, const std::function<void(InterchangeUnit &&)> &take);

// The bytes of the PO file for a document, laid out as gettext's tools lay
// them out (msgcat reads and writes them back unchanged): the header comments
// and header (our fields, then the document's other fields in order); per
// unit its translator comments, extracted comments, references, flags (fuzzy
// first), previous ID and source ("#| msgctxt", "#| msgid"), then msgctxt,
// msgid, msgstr; then the obsolete units as "#~" entries. Strings are split
// after each line break and wrapped at column 79 where gettext wraps them.
Result buildPo(const InterchangeDocument &document, const InterchangeWriteOptions &options, QByteArray &bytes);

// Writes the file whole (temporary file beside it and rename), or not at
// all; nothing goes through a folder of temporary files. Every refusal comes
// before the file is opened; the bytes then go out as they are made, never
// held together in memory.
Result savePoFile(const QString &fileName, const InterchangeDocument &document,
                  const InterchangeWriteOptions &options = {});
Result savePoFile(const QString &fileName, const RecordTable &table, const QString &languageId,
                  const QString &languageName, const InterchangeWriteOptions &options = {});
// The two steps of the writes above, for a writer of other units (saveUnits).
const UnitsForm &poForm();
