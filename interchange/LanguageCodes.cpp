#include "interchange/LanguageCodes.h"

#include <unicode/uloc.h>

#include <array>
#include <string>

namespace {

using LocaleBuffer = std::array<char, ULOC_FULLNAME_CAPACITY>;

std::string addLikelySubtags(const std::string &locale)
{
    LocaleBuffer buf{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_addLikelySubtags(locale.c_str(), buf.data(), int32_t(buf.size()), &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || n <= 0)
        return {};
    return std::string(buf.data(), size_t(n));
}

std::string part(const std::string &locale,
                 int32_t (*getter)(const char *, char *, int32_t, UErrorCode *))
{
    LocaleBuffer buf{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = getter(locale.c_str(), buf.data(), int32_t(buf.size()), &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || n <= 0)
        return {};
    return std::string(buf.data(), size_t(n));
}

std::string joinLocale(const std::string &language, const std::string &script, const std::string &region)
{
    std::string out = language;
    if (!script.empty())
        out += '_' + script;
    if (!region.empty())
        out += '_' + region;
    return out;
}

} // namespace

namespace LanguageCodes {

QString codeForLanguageId(const QString &languageId)
{
    // Plain decimal only: the box holds what the language DLL's string 7000
    // holds, and anything else is not an ID we can vouch for.
    if (languageId.isEmpty() || languageId.size() > 5)
        return {};
    uint32_t lcid = 0;
    for (const QChar c : languageId) {
        if (c < u'0' || c > u'9')
            return {};
        lcid = lcid * 10 + uint32_t(c.unicode() - u'0');
    }
    if (lcid == 0 || lcid > 0xFFFF)
        return {};

    LocaleBuffer buf{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_getLocaleForLCID(lcid, buf.data(), int32_t(buf.size()), &status);
    if (U_FAILURE(status) || n <= 0)
        return {};
    std::string locale(buf.data(), size_t(n));
    // ICU falls back to the primary language for an ID it does not know
    // (12345 gives "hi"); only an ID that maps back to itself is known.
    if (uloc_getLCID(locale.c_str()) != lcid)
        return {};

    const std::string language = part(locale, uloc_getLanguage);
    const std::string script = part(locale, uloc_getScript);
    const std::string region = part(locale, uloc_getCountry);
    if (language.empty())
        return {};
    if (!script.empty()) {
        const std::string likely = addLikelySubtags(joinLocale(language, {}, region));
        if (part(likely, uloc_getScript) == script)
            locale = joinLocale(language, {}, region);
    }

    UErrorCode tagStatus = U_ZERO_ERROR;
    const int32_t tagLength = uloc_toLanguageTag(locale.c_str(), buf.data(), int32_t(buf.size()), true, &tagStatus);
    if (U_FAILURE(tagStatus) || tagLength <= 0)
        return {};
    return QString::fromLatin1(buf.data(), tagLength);
}

QString languageIdForCode(const QString &code)
{
    QString tag = code.trimmed();
    // POSIX forms: drop the encoding, turn the "@latin"/"@cyrillic" modifier
    // into its script, and use hyphens.
    const qsizetype dot = tag.indexOf(u'.');
    QString modifier;
    const qsizetype at = tag.indexOf(u'@');
    if (at >= 0) {
        modifier = tag.mid(at + 1).toLower();
        tag.truncate(at);
    }
    if (dot >= 0 && dot < tag.size())
        tag.truncate(dot);
    tag.replace(u'_', u'-');
    if (tag.isEmpty() || tag.size() > 64)
        return {};
    for (const QChar c : tag)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-')
            return {};

    const QByteArray tagBytes = tag.toLatin1();
    LocaleBuffer buf{};
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_forLanguageTag(tagBytes.constData(), buf.data(), int32_t(buf.size()), &parsed, &status);
    if (U_FAILURE(status) || n <= 0 || parsed != tagBytes.size())
        return {};
    const std::string locale(buf.data(), size_t(n));

    const std::string language = part(locale, uloc_getLanguage);
    std::string script = part(locale, uloc_getScript);
    const std::string region = part(locale, uloc_getCountry);
    if (script.empty() && modifier == QLatin1String("latin"))
        script = "Latn";
    else if (script.empty() && modifier == QLatin1String("cyrillic"))
        script = "Cyrl";

    // The locale the code stands for, with the likely script and region
    // filled in ("de" -> de_Latn_DE): a language DLL carries a specific ID,
    // rarely a neutral one.
    const std::string wanted = addLikelySubtags(joinLocale(language, script, region));
    const std::string wantedLanguage = part(wanted, uloc_getLanguage);
    const std::string wantedRegion = part(wanted, uloc_getCountry);
    if (wanted.empty() || wantedRegion.empty())
        return {};
    // ICU answers a locale it has no ID for with the language's neutral ID,
    // so an ID counts only when its own locale is the one wanted.
    for (const std::string &candidate : {joinLocale(wantedLanguage, {}, wantedRegion), wanted}) {
        const uint32_t lcid = uloc_getLCID(candidate.c_str());
        if (lcid == 0)
            continue;
        LocaleBuffer back{};
        UErrorCode backStatus = U_ZERO_ERROR;
        const int32_t m = uloc_getLocaleForLCID(lcid, back.data(), int32_t(back.size()), &backStatus);
        if (U_FAILURE(backStatus) || m <= 0)
            continue;
        const std::string found(back.data(), size_t(m));
        if (!part(found, uloc_getCountry).empty() && addLikelySubtags(found) == wanted)
            return QString::number(lcid);
    }
    return {};
}

} // namespace LanguageCodes
