#include "langdll/LanguageDllReader.h"
#include "langdll/PeImage.h"
#include "langdll/StringTableBlock.h"
#include "records/LineBreaks.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::uint32_t RtString = 6;
constexpr std::uint32_t HighBit = 0x80000000u;
constexpr std::uint32_t LangNeutral = 0x0000;
constexpr std::uint32_t LangEnglishUs = 0x0409;

// Files that cannot be mapped (pipes, odd file systems) are read whole only
// up to this size; anything larger would have to be mapped.
constexpr qint64 MaxUnmappedRead = qint64(256) * 1024 * 1024;

struct DirEntry
{
    std::uint32_t name = 0;
    std::uint32_t target = 0;
    bool isNamed() const { return (name & HighBit) != 0; }
    bool isDirectory() const { return (target & HighBit) != 0; }
    std::uint32_t targetOffset() const { return target & ~HighBit; }
};

// Walks the resource tree of one image. Offsets inside the tree are relative
// to the resource directory. Two guards keep any tree cheap to read:
// - a directory on the path to itself (an entry leading back to it, directly
//   or further down) is a loop and reads as empty; one directory reached
//   from two parents is not a loop and reads the same both times;
// - the directories read together may hold no more entries than twice the
//   bytes from the resource directory to the end of its section can (16
//   bytes per header, 8 per entry): an honest tree reads each byte once, and
//   one directory whose counts run on to the end of the section reads them
//   once more. Directories that overlap read the same bytes again and again;
//   once they use up that budget the tree counts as damaged: what was read
//   stands, every further directory reads as empty.
class ResourceWalker
{
public:
    explicit ResourceWalker(const PeImage &image) : m_image(image)
    {
        const auto root = image.locate(image.resourceRva());
        m_budget = root ? 2 * (root->available / 8) : 0;
    }

    // Entries of the directory at the given tree offset, reached through the
    // directories on path; empty when it lies on that path, outside the
    // image, or beyond the budget. The counts in the header are trusted only
    // as far as its region has bytes for the entries. Every call counts
    // against the budget: the caller reads a directory that several names
    // share only once.
    std::vector<DirEntry> directory(std::uint32_t offset, std::initializer_list<std::uint32_t> path)
    {
        std::vector<DirEntry> entries;
        if (m_damaged || std::find(path.begin(), path.end(), offset) != path.end())
            return entries;
        const auto span = m_image.locate(std::uint64_t(m_image.resourceRva()) + offset);
        if (!span || span->available < 16)
            return entries;
        const ByteReader &r = m_image.reader();
        const std::uint64_t count = std::uint64_t(*r.u16(span->offset + 12)) + *r.u16(span->offset + 14);
        const std::uint64_t n = std::min(count, (span->available - 16) / 8);
        if (2 + n > m_budget) {
            m_damaged = true;
            return entries;
        }
        m_budget -= 2 + n;
        entries.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t at = span->offset + 16 + 8 * i;
            entries.push_back({*r.u32(at), *r.u32(at + 4)});
        }
        return entries;
    }

    // The bytes a data entry describes, clamped to the bytes the file holds.
    QByteArrayView data(std::uint32_t entryOffset) const
    {
        const auto entry = m_image.locate(std::uint64_t(m_image.resourceRva()) + entryOffset);
        if (!entry || entry->available < 8)
            return {};
        const ByteReader &r = m_image.reader();
        const std::uint32_t rva = *r.u32(entry->offset);
        const std::uint32_t size = *r.u32(entry->offset + 4);
        const auto span = m_image.locate(rva);
        if (!span)
            return {};
        return r.slice(span->offset, std::min<std::uint64_t>(size, span->available));
    }

private:
    const PeImage &m_image;
    std::uint64_t m_budget = 0;
    bool m_damaged = false;
};

// One language per block: neutral, else English (United States), else the
// lowest language ID. Only data entries count; a subdirectory at this depth
// would be a fourth level.
std::optional<DirEntry> chooseLanguage(const std::vector<DirEntry> &languages)
{
    std::optional<DirEntry> best;
    auto rank = [](std::uint32_t lang) -> std::uint64_t {
        if (lang == LangNeutral)
            return 0;
        if (lang == LangEnglishUs)
            return 1;
        return 2 + std::uint64_t(lang);
    };
    for (const DirEntry &e : languages) {
        if (e.isNamed() || e.isDirectory())
            continue;
        if (!best || rank(e.name) < rank(best->name))
            best = e;
    }
    return best;
}

// Calls fn(block, language, bytes) for each RT_STRING block, in ascending
// block order, each block once, in the language chooseLanguage picks.
template <typename Fn>
void walkStringBlocks(const PeImage &image, Fn &&fn)
{
    if (image.resourceRva() == 0)
        return;
    ResourceWalker walker(image);
    const std::vector<DirEntry> types = walker.directory(0, {});
    const auto type = std::find_if(types.begin(), types.end(), [](const DirEntry &e) {
        return !e.isNamed() && e.name == RtString && e.isDirectory();
    });
    if (type == types.end())
        return;

    const std::uint32_t namesAt = type->targetOffset();
    std::vector<DirEntry> names = walker.directory(namesAt, {0});
    // Text names, 0 and names past the last block cannot hold string IDs.
    std::erase_if(names, [](const DirEntry &e) {
        return e.isNamed() || e.name == 0 || e.name > StringTable::MaxBlock || !e.isDirectory();
    });
    std::stable_sort(names.begin(), names.end(),
                     [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const DirEntry &a, const DirEntry &b) { return a.name == b.name; }),
                names.end());

    // Names that share a language directory share its choice too, so each
    // directory is looked through once however many names lead to it.
    std::unordered_map<std::uint32_t, std::optional<DirEntry>> chosen;
    for (const DirEntry &name : names) {
        const std::uint32_t at = name.targetOffset();
        auto known = chosen.find(at);
        if (known == chosen.end())
            known = chosen.emplace(at, chooseLanguage(walker.directory(at, {0, namesAt}))).first;
        const std::optional<DirEntry> &lang = known->second;
        if (lang)
            fn(int(name.name), std::uint16_t(lang->name), walker.data(lang->target));
    }
}

QString loadFailure(const QString &fileName)
{
    return QStringLiteral("Can't load language DLL: ") + fileName;
}

} // namespace

Result readLanguageDllBytes(QByteArrayView image, const QString &nameForMessage, const StringSink &sink)
{
    QString whyNot;
    const auto pe = PeImage::parse(image, &whyNot);
    if (!pe)
        return Result::failure(loadFailure(nameForMessage), whyNot);
    walkStringBlocks(*pe, [&](int block, std::uint16_t, QByteArrayView bytes) {
        StringTable::forEachString(block, bytes, [&](int id, const QString &text) {
            sink(QString::number(id), text.contains(QChar(u'\n')) ? LineBreaks::escapeFromDll(text) : text);
        });
    });
    return Result::success();
}

std::optional<QList<StringBlock>> readStringBlocks(QByteArrayView image)
{
    const auto pe = PeImage::parse(image);
    if (!pe)
        return std::nullopt;
    QList<StringBlock> blocks;
    walkStringBlocks(*pe, [&](int block, std::uint16_t language, QByteArrayView bytes) {
        blocks.append({block, language, bytes.toByteArray()});
    });
    return blocks;
}

bool forEachStringBlock(QByteArrayView image,
                        const std::function<void(int block, std::uint16_t language, QByteArrayView bytes)> &fn)
{
    const auto pe = PeImage::parse(image);
    if (!pe)
        return false;
    walkStringBlocks(*pe, fn);
    return true;
}

Result readLanguageDll(const QString &fileName, const StringSink &sink)
{
    const QString fullName = QFileInfo(fileName).absoluteFilePath();
    QFile file(fileName);
    if (QFileInfo(fileName).isDir())
        return Result::failure(loadFailure(fullName), QStringLiteral("a folder, not a file"));
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(loadFailure(fullName), QStringLiteral("cannot be opened: ") + file.errorString());
    const qint64 size = file.size();
    if (size > 0) {
        // Mapping keeps a multi-gigabyte file out of memory: only the pages
        // the headers and the string tables live in are ever touched.
        if (uchar *mapped = file.map(0, size)) {
            const Result r = readLanguageDllBytes(
                QByteArrayView(mapped, qsizetype(size)), fullName, sink);
            file.unmap(mapped);
            return r;
        }
    }
    if (size > MaxUnmappedRead)
        return Result::failure(loadFailure(fullName),
                               QStringLiteral("cannot be mapped, and %1 bytes are too many to read whole").arg(size));
    const QByteArray bytes = file.read(MaxUnmappedRead);
    if (file.error() != QFileDevice::NoError)
        return Result::failure(loadFailure(fullName), QStringLiteral("cannot be read: ") + file.errorString());
    return readLanguageDllBytes(bytes, fullName, sink);
}
