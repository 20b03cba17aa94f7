#include "ProfileIni.h"

#include "common/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

const HotKeyEntry kHotKeyEntries[kHotKeyEntryCount] = {
    {"Open source language", "pmi_OpenSourceFromDLL", scCtrl | scAlt | 0x53},
    {"Open destination language", "pmi_OpenDestFromDLL", scCtrl | scAlt | 0x44},
    {"Repeat last saving", "pmi_LastSaving", scCtrl | 0x53},
    {"Save and Go Next Empty Record", "SaveandGoNextEmptyRecord1", 0x71},
    {"Save and Go Next Record", "SaveandGoNextRecord1", 0x73},
    {"Go Next Empty Record", "GoNextEmptyRecord1", 0x72},
    {"Go Next Record", "GoNextRecord1", 0x74},
};

TShortCut DesignShortCut(QLatin1StringView itemName)
{
    for (const HotKeyEntry &e : kHotKeyEntries)
        if (itemName == QLatin1StringView(e.key))
            return e.designShortCut;
    return 0;
}

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// The section name of a "[name]" line, or nullopt for any other line; a
// line that opens a bracket it never closes does not start a section.
std::optional<QStringView> sectionName(QStringView line)
{
    const QStringView t = trimBlanks(line);
    if (!t.startsWith(u'['))
        return std::nullopt;
    const QStringView inner = t.mid(1);
    const qsizetype close = inner.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return trimBlanks(inner.left(close));
}

// The key of a "key=value" line, or nullopt when the line has no '='.
std::optional<QStringView> keyOf(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return trimBlanks(line.left(eq));
}

QString g_configPathOverride;

} // namespace

void ProfileIni::loadFromBytes(const QByteArray &bytes)
{
    m_lines.clear();
    m_lossy = false;
    m_loaded = true;
    m_newLineEnd = QStringLiteral("\r\n"); // a file without line ends takes the platform's

    QString text;
    // A decoding counts as clean only when encoding the text again gives the
    // very same bytes: a rewrite must not change a single byte we did not set.
    auto decodeWith = [&](QStringConverter::Encoding enc, qsizetype skip) {
        const QByteArray body = bytes.mid(skip);
        QStringDecoder decoder(enc, QStringConverter::Flag::Stateless);
        text = decoder(body);
        QStringEncoder encoder(enc, QStringConverter::Flag::Stateless);
        const QByteArray again = encoder(text);
        m_lossy = decoder.hasError() || again != body;
    };
    if (bytes.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LE;
        decodeWith(QStringConverter::Utf16LE, 2);
    } else if (bytes.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16BE;
        decodeWith(QStringConverter::Utf16BE, 2);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        decodeWith(QStringConverter::Utf8, 3);
    } else {
        m_encoding = Encoding::Utf8;
        decodeWith(QStringConverter::Utf8, 0);
        if (m_lossy) {
            // Not UTF-8: an 8-bit code page. Latin-1 maps every byte to one
            // character and back, so the file survives a rewrite unchanged.
            m_encoding = Encoding::EightBit;
            text = QString::fromLatin1(bytes);
            m_lossy = false;
        }
    }

    // CR LF, a lone LF and a lone CR each end a line, anywhere in the file.
    bool firstEnd = true;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        Line line;
        line.text = text.mid(pos, end - pos);
        if (end < text.size()) {
            const bool crLf = text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n';
            line.end = crLf ? QStringLiteral("\r\n") : QString(text[end]);
            if (firstEnd) {
                m_newLineEnd = line.end;
                firstEnd = false;
            }
        }
        pos = end + line.end.size();
        m_lines.append(std::move(line));
    }
}

Result ProfileIni::load(const QString &path)
{
    loadFromBytes(QByteArray());
    QFile file(path);
    if (!file.exists())
        return Result::success();
    m_loaded = false;
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    if (file.size() > kMaxFileSize)
        return Result::failure(QStringLiteral("%1 is too large for a settings file.").arg(path));
    // Read at most one byte past the limit in case the size was not known up front.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return Result::failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > kMaxFileSize)
        return Result::failure(QStringLiteral("%1 is too large for a settings file.").arg(path));
    loadFromBytes(bytes);
    return Result::success();
}

int ProfileIni::findSection(QStringView section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines[i].text);
        if (name && name->compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ProfileIni::sectionEnd(int headerLine) const
{
    int i = headerLine + 1;
    while (i < m_lines.size() && !sectionName(m_lines[i].text))
        ++i;
    return i;
}

int ProfileIni::findKey(int headerLine, QStringView key) const
{
    const int end = sectionEnd(headerLine);
    for (int i = headerLine + 1; i < end; ++i) {
        const auto k = keyOf(m_lines[i].text);
        if (k && k->compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QString> ProfileIni::value(QStringView section, QStringView key) const
{
    const int header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const int line = findKey(header, key);
    if (line < 0)
        return std::nullopt;
    const QStringView text = m_lines[line].text;
    QStringView v = trimBlanks(text.mid(text.indexOf(u'=') + 1));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    v = v.left(kMaxValueChars);
    if (v.isEmpty())
        return std::nullopt;
    return v.toString();
}

void ProfileIni::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString newText = key + u'=' + value;
    int header = findSection(section);
    if (header >= 0) {
        const int line = findKey(header, key);
        if (line >= 0) {
            m_lines[line].text = newText;
            return;
        }
        // After the section's last non-blank line, so blank lines that
        // separate it from the next section stay where they are.
        int insertAt = sectionEnd(header);
        while (insertAt - 1 > header && trimBlanks(m_lines[insertAt - 1].text).isEmpty())
            --insertAt;
        if (m_lines[insertAt - 1].end.isEmpty())
            m_lines[insertAt - 1].end = m_newLineEnd;
        QString end = m_newLineEnd;
        // A lone CR before an empty line ended by LF would read back as one
        // CR LF, and that blank line would be gone.
        if (end == u"\r" && insertAt < m_lines.size() && m_lines[insertAt].text.isEmpty()
            && m_lines[insertAt].end.startsWith(u'\n'))
            end = QStringLiteral("\r\n");
        m_lines.insert(insertAt, Line{newText, end});
        return;
    }
    if (!m_lines.isEmpty() && m_lines.last().end.isEmpty()) {
        if (m_lines.last().text.isEmpty())
            m_lines.removeLast(); // an empty unterminated line is only the end of the file
        else
            m_lines.last().end = m_newLineEnd;
    }
    m_lines.append(Line{u'[' + section + u']', m_newLineEnd});
    m_lines.append(Line{newText, m_newLineEnd});
}

QByteArray ProfileIni::toBytes() const
{
    QString text;
    for (const Line &line : m_lines) {
        text += line.text;
        text += line.end;
    }
    switch (m_encoding) {
    case Encoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2) + QStringEncoder(QStringConverter::Utf16LE)(text);
    case Encoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2) + QStringEncoder(QStringConverter::Utf16BE)(text);
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
    case Encoding::EightBit:
        return text.toLatin1();
    case Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

Result ProfileIni::save(const QString &path) const
{
    if (!m_loaded)
        return Result::failure(QStringLiteral("%1 was not read whole; it is left as it is.").arg(path));
    if (m_lossy)
        return Result::failure(QStringLiteral("%1 holds text that cannot be written back unchanged.").arg(path));
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return Result::failure(QStringLiteral("Cannot create the folder %1.").arg(info.absolutePath()));
    // Whole or not at all; a folder that takes no new file may still hold a
    // file we may write, written in place then, rather than not at all.
    const WholeFileWrite w = writeWholeFileChecked(path, toBytes());
    if (!w.ok)
        return Result::failure(QStringLiteral("Cannot write %1: %2").arg(path, w.cause));
    return Result::success();
}

namespace {

// Whether the user the program runs as may make a new file in dir.
bool folderTakesNewFile(const QString &dir)
{
    const QFileInfo info(dir);
    return !dir.isEmpty() && info.isDir() && info.isWritable();
}

} // namespace

QString ConfigLocation::readPath() const
{
    if (QFileInfo::exists(path) || seed.isEmpty())
        return path;
    const QFileInfo info(seed);
    return info.isFile() && info.isReadable() ? seed : QString();
}

bool IsSystemProgramFolder(const QString &dir)
{
    const QString real = QFileInfo(dir).canonicalFilePath();
    return real == u"/usr" || real.startsWith(QStringLiteral("/usr/"));
}

namespace {

// The administrator's default: the first system configuration folder's
// file that exists, readable or not (an unreadable one is not passed over
// for a later folder's, just as the environment ordered them).
QString systemDefault(const QStringList &systemConfigDirs)
{
    for (const QString &dir : systemConfigDirs) {
        if (dir.isEmpty())
            continue;
        const QString file = QDir(dir).filePath(QLatin1StringView(kSystemConfigFolder) + QStringLiteral("/config.ini"));
        if (QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

} // namespace

ConfigLocation ConfigLocationIn(const QString &executableDir, const QString &userConfigDir,
                                const QStringList &systemConfigDirs)
{
    const QString name = QStringLiteral("config.ini");
    if (executableDir.isEmpty())
        return {};
    const QString beside = QDir(executableDir).filePath(name);
    const bool installed = IsSystemProgramFolder(executableDir);
    if (!installed && folderTakesNewFile(executableDir))
        return {beside, QString()};
    if (userConfigDir.isEmpty())
        return {};
    const QString user = QDir(userConfigDir).filePath(name);
    if (!installed && QFileInfo(beside).isFile())
        return {user, beside};
    return {user, systemDefault(systemConfigDirs)};
}

ConfigLocation ConfigFileLocation()
{
    if (!g_configPathOverride.isEmpty())
        return {g_configPathOverride, QString()};
    // Besides the user's own folder, the generic locations are the system's
    // (XDG_CONFIG_DIRS, /etc/xdg when it is not set).
    QStringList systemDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    systemDirs.removeAll(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return ConfigLocationIn(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation), systemDirs);
}

QString ConfigFilePathIn(const QString &executableDir, const QString &userConfigDir)
{
    return ConfigLocationIn(executableDir, userConfigDir).path;
}

QString ConfigFilePath()
{
    return ConfigFileLocation().path;
}

void SetConfigFilePathOverride(const QString &path)
{
    g_configPathOverride = path;
}

std::optional<TShortCut> LoadHotKey(const ProfileIni &profile, const QString &itemName)
{
    const std::optional<QString> text = profile.value(QString::fromLatin1(kHotKeysSection), itemName);
    if (!text)
        return std::nullopt;
    return TextToShortCut(*text);
}

std::optional<TShortCut> LoadHotKey(const QString &configPath, const QString &itemName)
{
    if (configPath.isEmpty())
        return std::nullopt;
    ProfileIni profile;
    if (!profile.load(configPath))
        return std::nullopt;
    return LoadHotKey(profile, itemName);
}

bool SaveHotKeys(const QString &configPath, const QList<QPair<QString, QString>> &keysAndTexts,
                 const QString &seed)
{
    if (configPath.isEmpty())
        return false;
    ProfileIni profile;
    const QFileInfo seedInfo(seed);
    const bool fromSeed = !seed.isEmpty() && !QFileInfo::exists(configPath) && seedInfo.isFile() && seedInfo.isReadable();
    if (!profile.load(fromSeed ? seed : configPath))
        return false;
    const QString section = QString::fromLatin1(kHotKeysSection);
    for (const auto &[key, text] : keysAndTexts)
        profile.setValue(section, key, text);
    return profile.save(configPath).ok;
}
