/*
 * Builds the forms' font at a pixel size and weight from one family picked on first use.
 */
#include "widgets/FormFont.h"
#include <QFontDatabase>
#include <QStringList>

QFont FormFont(int pixelSize, bool bold)
{
    // Picked once per process; fonts installed later are not noticed.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString &narrow : {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")})
            if (installed.contains(narrow))
                return narrow;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
