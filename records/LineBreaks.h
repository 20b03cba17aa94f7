#pragma once
#include <QString>
#include <QStringList>

// Inside the record table a line break is held as the four characters
// backslash, r, backslash, n. Each edge of the table converts with one of these.
namespace LineBreaks {

// The same characters as bytes, for writers that put out UTF-8.
inline constexpr QLatin1String EscapedAscii{"\\r\\n"};
inline const QString Escaped = QString(EscapedAscii);

// Strings read from a language DLL: CR LF, then any lone LF, become the escape.
QString escapeFromDll(const QString &text);

// Lines written to a language text file: only CR LF pairs become the escape.
QString escapeCrLf(const QString &text);

// Texts written into a language DLL: the escape becomes CR LF, then any
// backslash-n left becomes LF.
QString restoreForDll(const QString &text);

// Lines the memo shows for a table text: the text is split at each escape;
// an empty rest adds no line, so "A\r\n" (escaped) is the single line A.
QStringList memoLines(const QString &text);

// The table form of a memo's text: every kind of line break (CR LF, LF, CR,
// U+2028, U+2029) counts as one; one trailing line break is dropped, every
// other one becomes the escape.
QString fromMemo(const QString &plainText);

} // namespace LineBreaks
