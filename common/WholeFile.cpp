#include "common/WholeFile.h"

#include <QFileInfo>
#include <QSaveFile>

Result writeWholeFile(const QString &fileName, const QByteArray &bytes)
{
    return writeWholeFile(fileName, [&bytes](QFileDevice &file) {
        return file.write(bytes) == bytes.size() ? Result::success() : Result::failure({});
    });
}

Result writeWholeFile(const QString &fileName, const std::function<Result(QFileDevice &file)> &write)
{
    const QString fullName = QFileInfo(fileName).absoluteFilePath();
    auto cannotCreate = [&](const QString &reason) {
        return Result::failure(QStringLiteral("Cannot create file \"%1\". %2").arg(fullName, reason));
    };
    QSaveFile file(fileName);
    // A folder that takes no new file may still hold a target we may write:
    // it is then written in place, as a plain write would, and any failure
    // is still reported.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return cannotCreate(file.errorString());
    if (const Result written = write(file); !written) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return written.message.isEmpty() ? cannotCreate(reason) : written;
    }
    if (!file.commit())
        return cannotCreate(file.errorString());
    return Result::success();
}
