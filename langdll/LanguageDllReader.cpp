#include "langdll/LanguageDllReader.h"
#include "langdll/PeImage.h"
#include "langdll/StringTableBlock.h"
#include "records/LineBreaks.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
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
// to the resource directory; each directory is read at most once, so a tree
// whose entries point back at their parents ends instead of looping.
class ResourceWalker
{
public:
    explicit ResourceWalker(const PeImage &image) : m_image(image) {}

    // Entries of the directory at the given tree offset; empty when the
    // directory was seen before or lies outside the image. The counts in the
    // header are trusted only as far as there are bytes for the entries.
    std::vector<DirEntry> directory(std::uint32_t offset)
    {
        std::vector<DirEntry> entries;
        if (m_visited.contains(offset))
            return entries;
        m_visited.insert(offset);
        const std::uint64_t at = std::uint64_t(m_image.resourceRva()) + offset;
        const auto named = m_image.u16AtRva(at + 12);
        const auto ids = m_image.u16AtRva(at + 14);
        if (!named || !ids)
            return entries;
        const std::uint64_t count = std::uint64_t(*named) + *ids;
        const auto span = m_image.locate(at + 16);
        const std::uint64_t fits = span ? span->available / 8 : 0;
        entries.reserve(std::min(count, fits));
        for (std::uint64_t i = 0; i < count && i < fits; ++i) {
            const auto name = m_image.u32AtRva(at + 16 + 8 * i);
            const auto target = m_image.u32AtRva(at + 16 + 8 * i + 4);
            if (!name || !target)
                break;
            entries.push_back({*name, *target});
        }
        return entries;
    }

    // The bytes a data entry describes, clamped to the bytes the file holds.
    QByteArrayView data(std::uint32_t entryOffset) const
    {
        const std::uint64_t at = std::uint64_t(m_image.resourceRva()) + entryOffset;
        const auto rva = m_image.u32AtRva(at);
        const auto size = m_image.u32AtRva(at + 4);
        if (!rva || !size)
            return {};
        const auto span = m_image.locate(*rva);
        if (!span)
            return {};
        return m_image.reader().slice(span->offset, std::min<std::uint64_t>(*size, span->available));
    }

private:
    const PeImage &m_image;
    QSet<std::uint32_t> m_visited;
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
    const std::vector<DirEntry> types = walker.directory(0);
    const auto type = std::find_if(types.begin(), types.end(), [](const DirEntry &e) {
        return !e.isNamed() && e.name == RtString && e.isDirectory();
    });
    if (type == types.end())
        return;

    std::vector<DirEntry> names = walker.directory(type->targetOffset());
    // Text names, 0 and names past the last block cannot hold string IDs.
    std::erase_if(names, [](const DirEntry &e) {
        return e.isNamed() || e.name == 0 || e.name > StringTable::MaxBlock || !e.isDirectory();
    });
    std::stable_sort(names.begin(), names.end(),
                     [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const DirEntry &a, const DirEntry &b) { return a.name == b.name; }),
                names.end());

    for (const DirEntry &name : names) {
        const auto lang = chooseLanguage(walker.directory(name.targetOffset()));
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
    const auto pe = PeImage::parse(image);
    if (!pe)
        return Result::failure(loadFailure(nameForMessage));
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
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly))
        return Result::failure(loadFailure(fullName));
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
        return Result::failure(loadFailure(fullName));
    const QByteArray bytes = file.read(MaxUnmappedRead);
    return readLanguageDllBytes(bytes, fullName, sink);
}
