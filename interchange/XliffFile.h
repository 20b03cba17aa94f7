#pragma once
#include "interchange/InterchangeDocument.h"
#include <QByteArray>
#include <QString>

#include <functional>

// XLIFF 1.2 form of a language: one <file> (original, source-language,
// target-language, datatype="plaintext", the two boxes in attributes of our
// own namespace) and one <trans-unit id="ID" resname="ID"
// xml:space="preserve"> per record with <source> and, when translated,
// <target state="translated"> (with approved="yes" on the unit) or
// <target state="needs-review-translation">.

inline const QString XliffNamespace = QStringLiteral("urn:oasis:names:tc:xliff:document:1.2");
inline const QString QentraXliffNamespace = QStringLiteral("urn:x-qentra-translator:language:1");

// Reads and checks the whole file before anything is handed out. Failures
// name the file, the line and what is wrong: malformed XML, a <trans-unit>
// without id or <source>, two units with one ID, an inline element the table
// cannot hold.
InterchangeRead readXliffFile(const QString &fileName);
InterchangeRead readXliffBytes(const QByteArray &bytes, const QString &nameForMessage);

// For a caller that needs each unit once and nothing else of the file (a
// source open takes IDs and source texts): hands each unit to take as it is
// read, without building the document; targets are checked but not kept.
// Only regular files the fast reader takes whole are read this way. False when the
// file is not one of them, or is wrong: the caller undoes what take did and
// reads the file with readXliffFile, whose answer and message stand.
bool readXliffUnits(const QString &fileName, const std::function<void(InterchangeUnit &&)> &take);

// The two readers readXliffBytes uses, for tests that hold one against the
// other. The subset reader takes the XML that XLIFF files are made of in
// practice and refuses the rest (its message then says what it did not
// take); QXmlStreamReader takes every document. Where the subset reader
// succeeds, both give the same document.
namespace XliffReading {
InterchangeRead readWithSubsetReader(const QByteArray &bytes, const QString &nameForMessage);
InterchangeRead readWithQtReader(const QByteArray &bytes, const QString &nameForMessage);
}

// The bytes of the XLIFF file for a document.
Result buildXliff(const InterchangeDocument &document, const InterchangeWriteOptions &options, QByteArray &bytes);

// Writes the file whole (temporary file and rename), or not at all. Every
// refusal comes before the file is opened; the bytes then go out as they are
// made, never held together in memory.
Result saveXliffFile(const QString &fileName, const InterchangeDocument &document,
                     const InterchangeWriteOptions &options = {});
Result saveXliffFile(const QString &fileName, const RecordTable &table, const QString &languageId,
                     const QString &languageName, const InterchangeWriteOptions &options = {});
// The two steps of the writes above, for a writer of other units (saveUnits).
const UnitsForm &xliffForm();
