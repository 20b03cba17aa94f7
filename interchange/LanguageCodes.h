#pragma once
#include <QString>

// Windows language IDs (the text of the language-ID box, decimal) and the
// language codes PO and XLIFF files carry, mapped through ICU's LCID tables.
namespace LanguageCodes {

// The BCP 47 code of a language ID given as decimal text ("1031" -> "de-DE").
// A script subtag that is the likely one for the language and region is left
// out ("2052" -> "zh-CN", not "zh-Hans-CN"). Empty when the text is not a
// known language ID.
QString codeForLanguageId(const QString &languageId);

// The language ID, as decimal text, of a code in BCP 47 ("de-DE") or POSIX
// ("de_DE", "de_DE.UTF-8", "sr_RS@latin") form; a code without a region takes
// the likely one ("de" -> "1031"). Empty when ICU knows no ID for it.
QString languageIdForCode(const QString &code);

} // namespace LanguageCodes
