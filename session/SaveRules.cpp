/*
 * Carries out the checks a save makes before writing: both language boxes must hold text, and a
 * chosen name gets an extension unless it already ends in that extension.
 */
#include "session/SaveRules.h"

Result checkLanguageBoxes(const QString &langName, const QString &langId)
{
    if (langName.isEmpty())
        return Result::failure(QStringLiteral("Please specify dest language's name."));
    if (langId.isEmpty())
        return Result::failure(QStringLiteral("Please specify dest language's id."));
    return Result::success();
}

static QString currentExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QChar(u'.'));
    if (dot < 0)
        return {};
    for (qsizetype i = dot + 1; i < fileName.size(); ++i) {
        const QChar c = fileName.at(i);
        if (c == u'\\' || c == u'/' || c == u':')
            return {};
    }
    return fileName.mid(dot);
}

QString ensureExtension(const QString &fileName, const QString &ext)
{
    // Both sides are upper-cased, so "DE.TXT" keeps its name for ".txt"; "C:\dir.v2\de" finds no
    // extension after "dir." and becomes "C:\dir.v2\de.txt".
    if (currentExtension(fileName).toUpper() == ext.toUpper())
        return fileName;
    return fileName + ext;
}
