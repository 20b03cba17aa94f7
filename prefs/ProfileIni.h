#pragma once
#include "prefs/ShortCut.h"
#include "common/Result.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// A small reader and writer of "private profile" files (config.ini):
// "[Section]" lines, then key=value lines.
//
// - Section and key names are matched without regard to case; the first
//   matching section and the first matching key in it count.
// - Blanks (spaces and tabs) around section names, keys and values are not
//   part of them, and one pair of matching quotes around a value is dropped,
//   as the platform's own profile functions do. A written line is
//   "key=value" with no blanks.
// - A value counts up to its first 31 characters; an empty value reads as
//   absent, like a missing key.
// - Writing replaces the key's line, or adds the key after the last non-blank
//   line of its section, or adds the section at the end of the file. Every
//   other byte of the file stays as it was, including its encoding (UTF-8
//   with or without BOM, UTF-16 with BOM, or any 8-bit code page) and the end
//   of each of its lines (CR LF, LF or a lone CR, each of which ends a
//   line). Added lines take the file's first line end; a new file gets the
//   platform's CR LF.
class ProfileIni
{
public:
    static constexpr int kMaxValueChars = 31;
    // A settings file larger than this is not one of ours: it is neither
    // read nor rewritten.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    // A missing file loads as an empty profile; an unreadable or oversized
    // one fails, and the profile then refuses to be saved over it.
    Result load(const QString &path);
    void loadFromBytes(const QByteArray &bytes);

    std::optional<QString> value(QStringView section, QStringView key) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    QByteArray toBytes() const;
    // Whole or nothing; creates the file's folder when it is missing.
    Result save(const QString &path) const;

private:
    enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, EightBit };
    struct Line
    {
        QString text;
        QString end; // "\r\n", "\n", "\r" or "" (last line without a line end)
    };

    int findSection(QStringView section) const;
    int sectionEnd(int headerLine) const;
    int findKey(int headerLine, QStringView key) const;

    QList<Line> m_lines;
    Encoding m_encoding = Encoding::Utf8;
    QString m_newLineEnd = QStringLiteral("\r\n");
    bool m_lossy = false; // the bytes did not decode cleanly: never write them back
    bool m_loaded = true;
};

// The seven menu commands whose shortcuts the user may change, in their fixed
// order. The key is the menu item's object name and its key in config.ini.
struct HotKeyEntry
{
    const char *caption;
    const char *key;
    TShortCut designShortCut;
};
inline constexpr int kHotKeyEntryCount = 7;
extern const HotKeyEntry kHotKeyEntries[kHotKeyEntryCount];

inline constexpr char kHotKeysSection[] = "HotKeys";

// The design shortcut of the entry whose key is itemName; 0 for any other name.
TShortCut DesignShortCut(QLatin1StringView itemName);

// Where config.ini lives. `path` is written, and read once it exists:
// - a program in a system folder (under /usr, as the package installs it)
//   never writes beside itself, not even as root: `path` is the user's copy
//   in their configuration folder, and `seed` the administrator's default
//   qentra-translator/config.ini in the first system configuration folder
//   that holds one (/etc/xdg unless XDG_CONFIG_DIRS says otherwise);
// - any other program folder keeps the file beside the executable while it
//   takes new files (a copy run from its build folder); when it does not,
//   `path` is the user's copy and `seed` the file beside the executable, or
//   the administrator's default when there is none beside it.
// While `path` is the user's copy and does not exist, the seed is read, and
// the first save starts from it, so the user's copy begins as a copy of it.
// `seed` is empty when there is nothing to start from.
struct ConfigLocation
{
    QString path;
    QString seed;

    // The file the shortcuts are read from now: path once it exists, else the
    // seed when it can be read; empty when neither.
    QString readPath() const;
};
// The folder below a system configuration folder that holds the default.
inline constexpr char kSystemConfigFolder[] = "qentra-translator";
// Whether a program in dir is an installed one: dir is /usr or below it,
// after links are followed.
bool IsSystemProgramFolder(const QString &dir);
ConfigLocation ConfigLocationIn(const QString &executableDir, const QString &userConfigDir,
                                const QStringList &systemConfigDirs = {});
ConfigLocation ConfigFileLocation();
QString ConfigFilePathIn(const QString &executableDir, const QString &userConfigDir);
QString ConfigFilePath();
// Tests point the whole program at a file of their own; empty restores the default.
void SetConfigFilePathOverride(const QString &path);

// nullopt: keep the item's shortcut (no file, no key, empty value).
// Otherwise the value's shortcut, 0 when it names no key.
std::optional<TShortCut> LoadHotKey(const QString &configPath, const QString &itemName);
std::optional<TShortCut> LoadHotKey(const ProfileIni &profile, const QString &itemName);

// Writes the keys in the given order into section HotKeys, in one go.
// False when the file could not be read whole or written. A missing
// configPath starts as a copy of `seed`, when that is given and exists.
bool SaveHotKeys(const QString &configPath, const QList<QPair<QString, QString>> &keysAndTexts,
                 const QString &seed = QString());
