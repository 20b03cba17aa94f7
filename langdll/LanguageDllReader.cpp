#include "langdll/LanguageDllReader.h"
#include "common/CpuFeatures.h"
#include "common/MappingGuard.h"
#include "common/Prefetch.h"
#include "common/Utf8Lines.h"
#include "langdll/PeImage.h"
#include "langdll/PeLayout.h"
#include "langdll/StringTableBlock.h"
#include "records/LineBreaks.h"
#include "records/RecordTable.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

#include <QSysInfo>
#include <QtEndian>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

using PeLayout::RtString;
constexpr std::uint32_t HighBit = PeLayout::ResourceDirectoryEntry::HighBit;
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
        directoryInto(entries, offset, path);
        return entries;
    }

    // The same into entries, whose room is kept from call to call.
    void directoryInto(std::vector<DirEntry> &entries, std::uint32_t offset, std::initializer_list<std::uint32_t> path)
    {
        entries.clear();
        if (m_damaged || std::find(path.begin(), path.end(), offset) != path.end())
            return;
        const auto span = m_image.locate(std::uint64_t(m_image.resourceRva()) + offset);
        using namespace PeLayout;
        if (!span || span->available < ResourceDirectoryTable::Size)
            return;
        const ByteReader &r = m_image.reader();
        const std::uint64_t count = std::uint64_t(*r.u16(span->offset + ResourceDirectoryTable::NumberOfNameEntries))
            + *r.u16(span->offset + ResourceDirectoryTable::NumberOfIdEntries);
        const std::uint64_t n
            = std::min(count, (span->available - ResourceDirectoryTable::Size) / ResourceDirectoryEntry::Size);
        if (2 + n > m_budget) {
            m_damaged = true;
            return;
        }
        m_budget -= 2 + n;
        entries.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t at = span->offset + ResourceDirectoryTable::Size + ResourceDirectoryEntry::Size * i;
            entries.push_back({*r.u32(at + ResourceDirectoryEntry::NameOrId), *r.u32(at + ResourceDirectoryEntry::Target)});
        }
    }

    // The bytes a data entry describes, clamped to the bytes the file holds.
    QByteArrayView data(std::uint32_t entryOffset) const
    {
        const auto entry = m_image.locate(std::uint64_t(m_image.resourceRva()) + entryOffset);
        if (!entry || entry->available < 8)
            return {};
        const ByteReader &r = m_image.reader();
        const std::uint32_t rva = *r.u32(entry->offset + PeLayout::ResourceDataEntry::DataRva);
        const std::uint32_t size = *r.u32(entry->offset + PeLayout::ResourceDataEntry::DataSize);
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
// blocksFound, when given, hears how many blocks the walk will visit at most
// before it visits the first.
template <typename Fn>
void walkStringBlocks(const PeImage &image, Fn &&fn, const std::function<void(qsizetype)> &blocksFound = {})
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
    if (blocksFound)
        blocksFound(qsizetype(names.size()));

    // Names that share a language directory share its choice too, so each
    // directory is looked through once however many names lead to it.
    // Keyed in a table without a node per entry: a module has up to 4096.
    QHash<std::uint32_t, std::optional<DirEntry>> chosen;
    chosen.reserve(qsizetype(names.size()));
    std::vector<DirEntry> languages;
    for (const DirEntry &name : names) {
        const std::uint32_t at = name.targetOffset();
        auto known = chosen.constFind(at);
        if (known == chosen.constEnd()) {
            walker.directoryInto(languages, at, {0, namesAt});
            known = chosen.insert(at, chooseLanguage(languages));
        }
        const std::optional<DirEntry> &lang = known.value();
        if (lang)
            fn(int(name.name), std::uint16_t(lang->name), walker.data(lang->target));
    }
}

QString loadFailure(const QString &fileName)
{
    return QStringLiteral("Can't load language DLL: ") + fileName;
}

// Texts are short (a few dozen units), so the two scans a decoded entry
// needs look at four units at a time in one 64-bit word: a lane is zero
// exactly when (lane - 1) borrows into its top bit while the lane's own top
// bit is clear. Lanes above the first zero one may be flagged falsely, so a
// flagged word is looked through unit by unit.
constexpr std::uint64_t LaneOnes = 0x0001000100010001ull;
constexpr std::uint64_t LaneTops = 0x8000800080008000ull;

bool anyZeroLane(std::uint64_t word)
{
    return ((word - LaneOnes) & ~word & LaneTops) != 0;
}

std::uint64_t fourUnits(const char16_t *at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The first unit that is a NUL or an LF, or count when there is none.
qsizetype firstNulOrLfFrom(const char16_t *units, qsizetype from, qsizetype count)
{
    qsizetype i = from;
#if defined(__SSE2__)
    // Sixteen units packed into bytes with signed saturation: NUL and LF stay
    // themselves, and no other unit becomes either (0x80 to 0x7FFF become
    // 0x7F, 0x8000 to 0xFF7F become 0x80, the rest their low byte, which is
    // 0x80 or more).
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= count; i += 16) {
        const __m128i packed = _mm_packs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i + 8)));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(packed, _mm_setzero_si128()), _mm_cmpeq_epi8(packed, lf));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + std::countr_zero(unsigned(mask));
    }
    for (; i + 8 <= count; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(eight, _mm_setzero_si128()),
                                         _mm_cmpeq_epi16(eight, _mm_set1_epi16(short(u'\n'))));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; i + 4 <= count; i += 4) {
        const std::uint64_t word = fourUnits(units + i);
        if (anyZeroLane(word) || anyZeroLane(word ^ (LaneOnes * u'\n')))
            break;
    }
    for (; i < count; ++i)
        if (units[i] == 0 || units[i] == u'\n')
            return i;
    return count;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Thirty-two units a step where the processor has AVX2: the texts are looked
// at twice per merge, once per file, and this is most of reading them.
__attribute__((target("avx2"))) qsizetype firstNulOrLfWide(const char16_t *units, qsizetype from, qsizetype count)
{
    qsizetype i = from;
    const __m256i lf = _mm256_set1_epi16(short(u'\n'));
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 32 <= count; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(units + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(units + i + 16));
        const __m256i hitA = _mm256_or_si256(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(a, lf));
        const __m256i hitB = _mm256_or_si256(_mm256_cmpeq_epi16(b, zero), _mm256_cmpeq_epi16(b, lf));
        const __m256i either = _mm256_or_si256(hitA, hitB);
        if (_mm256_testz_si256(either, either))
            continue;
        if (const unsigned mask = unsigned(_mm256_movemask_epi8(hitA)))
            return i + std::countr_zero(mask) / 2;
        return i + 16 + std::countr_zero(unsigned(_mm256_movemask_epi8(hitB))) / 2;
    }
    // The rest is scanned by code without AVX, which the processor slows
    // down for as long as the upper halves of its registers hold anything:
    // the compiler clears them before a return, but not before this tail
    // call.
    _mm256_zeroupper();
    return firstNulOrLfFrom(units, i, count);
}

// With AVX-512 the same takes 32 units a step under a mask of the lanes
// that are there, so a text's last units need no narrower steps of their own;
// lanes past the end are never read. This is the first look at the module's
// bytes, so it also asks for them a page ahead.
__attribute__((target("avx512bw"))) qsizetype firstNulOrLfMasked(const char16_t *units, qsizetype from,
                                                                  qsizetype count)
{
    const __m512i lf = _mm512_set1_epi16(short(u'\n'));
    for (qsizetype i = from; i < count; i += 32) {
        const qsizetype left = count - i;
        const auto lanes = __mmask32(left >= 32 ? ~0u : (1u << left) - 1);
        prefetchPageAhead(units + i);
        const __m512i step = _mm512_maskz_loadu_epi16(lanes, units + i);
        const unsigned hit = _mm512_mask_cmpeq_epi16_mask(lanes, step, _mm512_setzero_si512())
                           | _mm512_mask_cmpeq_epi16_mask(lanes, step, lf);
        if (hit)
            return i + std::countr_zero(hit);
    }
    return count;
}

#endif

qsizetype firstNulOrLf(const char16_t *units, qsizetype from, qsizetype count)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (CpuHasAvx512Bw)
        return firstNulOrLfMasked(units, from, count);
    if (CpuHasAvx2)
        return firstNulOrLfWide(units, from, count);
#endif
    return firstNulOrLfFrom(units, from, count);
}

} // namespace

qsizetype DllTextScan::firstNulOrLf(const char16_t *units, qsizetype from, qsizetype count)
{
    return ::firstNulOrLf(units, from, count);
}

qsizetype DllTextScan::firstNulOrLfAvx2(const char16_t *units, qsizetype from, qsizetype count)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (CpuHasAvx2)
        return firstNulOrLfWide(units, from, count);
#endif
    return firstNulOrLfFrom(units, from, count);
}

qsizetype DllTextScan::firstNulOrLfPortable(const char16_t *units, qsizetype from, qsizetype count)
{
    return firstNulOrLfFrom(units, from, count);
}

namespace {

// The count of units before the first NUL, or count when there is none.
qsizetype firstNul(const char16_t *units, qsizetype from, qsizetype count)
{
    qsizetype i = from;
    for (; i + 4 <= count; i += 4)
        if (anyZeroLane(fourUnits(units + i)))
            break;
    for (; i < count; ++i)
        if (units[i] == 0)
            return i;
    return count;
}

// Turns one stored entry into the text the table holds, in buffers kept
// from string to string: the readable text (up to its first NUL, at most
// MaxReadUnits code units), then CR LF and any lone LF as the escaped line
// break. One left-to-right pass gives what the two replace-alls of the
// line-break rule give: an LF is either the end of a CR LF pair or lone.
class EntryDecoder
{
public:
    EntryDecoder() { m_units.resize(StringTable::MaxReadUnits); }

    // The units a reader looks at, at most MaxReadUnits of them. Where the
    // file's little-endian units can be read as they lie, they are;
    // otherwise they are copied into the host's order first.
    QStringView readable(QByteArrayView entry)
    {
        const qsizetype present = entry.size() / 2;
        const qsizetype keep = present < StringTable::MaxReadUnits ? present : StringTable::MaxReadUnits;
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian && quintptr(entry.data()) % alignof(char16_t) == 0)
            return QStringView(reinterpret_cast<const char16_t *>(entry.data()), keep);
        qFromLittleEndian<quint16>(entry.data(), keep, m_units.data());
        return QStringView(m_units.data(), keep);
    }

    QStringView decode(QByteArrayView entry)
    {
        const QStringView readableUnits = readable(entry);
        const char16_t *const units = readableUnits.utf16();
        const qsizetype keep = readableUnits.size();
        // Most texts hold no line break: one pass finds their end.
        const qsizetype stop = firstNulOrLf(units, 0, keep);
        if (stop == keep || units[stop] == 0)
            return QStringView(units, stop);
        const qsizetype n = firstNul(units, stop, keep);
        // Every unit may be a lone LF, which becomes four.
        if (m_escaped.empty())
            m_escaped.resize(4 * StringTable::MaxReadUnits);
        char16_t *out = m_escaped.data();
        qsizetype o = 0;
        // From LF to LF: the units between go over as they are, but for a
        // CR just before the LF, which pairs with it.
        for (qsizetype from = 0, lf = stop;; lf = firstNulOrLf(units, from, n)) {
            const qsizetype runEnd = lf > from && lf < n && units[lf - 1] == u'\r' ? lf - 1 : lf;
            std::memcpy(out + o, units + from, size_t(runEnd - from) * sizeof(char16_t));
            o += runEnd - from;
            if (lf == n)
                break;
            out[o++] = u'\\';
            out[o++] = u'r';
            out[o++] = u'\\';
            out[o++] = u'n';
            from = lf + 1;
        }
        return QStringView(out, o);
    }

private:
    std::vector<char16_t> m_units;
    std::vector<char16_t> m_escaped;
};

// Where the bytes of a block come from: the image's own (a file read whole,
// bytes in memory), or a read of the file into a small buffer (a mapped
// file, whose directories the walk reads from the mapping).
using BlockBytes = std::function<QByteArrayView(QByteArrayView inImage)>;

// The one walk every string reader shares; sink(id, units) hears of each
// entry with its stored bytes.
template <typename Sink>
Result readEntries(QByteArrayView image, const QString &nameForMessage, const Sink &sink,
                   const BlockBytes &blockBytes = {}, const std::function<void(qsizetype)> &stringsAtMost = {})
{
    QString whyNot;
    const auto pe = PeImage::parse(image, &whyNot);
    if (!pe)
        return Result::failure(loadFailure(nameForMessage), whyNot);
    walkStringBlocks(*pe, [&](int block, std::uint16_t, QByteArrayView bytes) {
        const int first = (block - 1) * StringTable::SlotsPerBlock;
        StringTable::forEachEntry(blockBytes ? blockBytes(bytes) : bytes, [&](int slot, QByteArrayView units) {
            // An entry that begins with a NUL still counts as a string: its
            // text is empty.
            sink(first + slot, units);
        });
    }, [&stringsAtMost](qsizetype blocks) {
        if (stringsAtMost)
            stringsAtMost(blocks * StringTable::SlotsPerBlock);
    });
    return Result::success();
}

Result readStrings(QByteArrayView image, const QString &nameForMessage, const StringViewSink &sink,
                   const BlockBytes &blockBytes = {}, const std::function<void(qsizetype)> &stringsAtMost = {})
{
    EntryDecoder decoder;
    return readEntries(image, nameForMessage, [&](int id, QByteArrayView units) { sink(id, decoder.decode(units)); },
                       blockBytes, stringsAtMost);
}

// Reads the blocks of a mapped file through a buffer, 128 KB at a time
// where they follow one another: one system call copies the bytes of many
// blocks into memory the processor's cache still holds when they are looked
// at. Making the mapping's pages present costs more than that copy
// (an entry in the page tables for every page, each written by the system,
// then every byte fetched from memory a second time), and nothing of the
// module becomes resident beside a table that holds its texts. A block that
// does not follow the last read is read alone, so a module whose blocks lie
// in another order reads each byte about once. The walk reads the
// directories from the mapping, which touches only their few pages, and so
// does a block too large for a read ahead.
class BufferedBlocks
{
public:
    BufferedBlocks(int descriptor, const char *mapped, qint64 size)
        : m_descriptor(descriptor), m_mapped(mapped), m_size(size)
    {
    }

    QByteArrayView operator()(QByteArrayView inImage)
    {
        // The framing never reads past MaxBlockBytes, however large a
        // block claims to be.
        const qint64 size = std::min<qint64>(inImage.size(), StringTable::MaxBlockBytes);
        if (size <= 0 || m_failure != Failure::None)
            return {};
        // A block larger than a read ahead is read from the mapping, where
        // only the pages the framing and the texts' reading look at are
        // touched: a module whose blocks claim megabytes each, over the same
        // bytes again and again, costs what its texts cost, not a copy of
        // every claim.
        if (size > ReadAheadBytes)
            return inImage.first(size);
        const qint64 at = inImage.data() - m_mapped;
        if (at < m_start || at + size > m_end) {
            const bool follows = at >= m_start && at <= m_end + ReadAheadBytes / 2;
            // From an aligned offset, so every unit keeps the alignment it
            // has in the file (an aligned one is read where it lies).
            const qint64 from = at & ~qint64(63);
            const qint64 wanted = std::min(m_size - from, std::max(at + size - from, follows ? ReadAheadBytes : 0));
            if (!fill(from, wanted, at + size - from))
                return {};
        }
        return QByteArrayView(m_buffer.get() + (at - m_start), size);
    }

    enum class Failure { None, CutShort, ReadError };
    Failure failure() const { return m_failure; }
    int error() const { return m_error; }

private:
    static constexpr qint64 ReadAheadBytes = qint64(128) << 10;

    // Reads `wanted` bytes from `from`; fails where fewer than `needed` came.
    bool fill(qint64 from, qint64 wanted, qint64 needed)
    {
        if (wanted > m_capacity) {
            m_buffer.reset(new char[size_t(wanted)]);
            m_capacity = wanted;
        }
        qint64 got = 0;
        while (got < wanted) {
            const ssize_t n = ::pread(m_descriptor, m_buffer.get() + got, size_t(wanted - got), off_t(from + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_error = errno;
                m_failure = Failure::ReadError;
                return false;
            }
            if (n == 0)
                break;
            got += n;
        }
        m_start = from;
        m_end = from + got;
        if (got < needed) {
            m_failure = Failure::CutShort;
            return false;
        }
        return true;
    }

    int m_descriptor;
    const char *m_mapped;
    qint64 m_size;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_capacity = 0;
    qint64 m_start = 0;
    qint64 m_end = 0;
    Failure m_failure = Failure::None;
    int m_error = 0;
};

// What the table-filling readers hand on: the ID as text and the text as a
// string of its own, since the table keeps both.
StringViewSink copyingInto(const StringSink &sink)
{
    return [&sink](int id, QStringView text) { sink(RecordTable::idText(id), text.toString()); };
}

} // namespace

Result readLanguageDllBytes(QByteArrayView image, const QString &nameForMessage, const StringSink &sink)
{
    return readStrings(image, nameForMessage, copyingInto(sink));
}

Result readLanguageDllBytesViews(QByteArrayView image, const QString &nameForMessage, const StringViewSink &sink)
{
    return readStrings(image, nameForMessage, sink);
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

namespace {

// How a mapped file's blocks are read: straight from the mapping as they are
// touched (for views that must outlive their block), or through a buffer
// (BufferedBlocks), which is cheaper wherever every block is read.
enum class Blocks { Mapped, Buffered };

template <typename Sink>
Result readFile(const QString &fileName, const Sink &sink,
                const std::function<void(qsizetype)> &stringsAtMost, Blocks blocks)
{
    const QString fullName = QFileInfo(fileName).absoluteFilePath();
    QFile file(fileName);
    if (QFileInfo(fileName).isDir())
        return Result::failure(loadFailure(fullName), QStringLiteral("a folder, not a file"));
    // Unbuffered: a file that cannot be mapped is read whole, never through
    // the device's own small buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Result::failure(loadFailure(fullName), QStringLiteral("cannot be opened: ") + file.errorString());
    const qint64 size = file.size();
    if (size > 0) {
        // Mapping keeps a multi-gigabyte file out of memory: only the pages
        // the headers and the resource directories live in are ever touched.
        if (uchar *mapped = file.map(0, size)) {
            const char *const base = reinterpret_cast<const char *>(mapped);
            std::optional<BufferedBlocks> buffered;
            BlockBytes blockBytes;
            if (blocks == Blocks::Buffered) {
                buffered.emplace(file.handle(), base, size);
                blockBytes = std::ref(*buffered);
            }
            Result r;
            bool shrank = false;
            {
                const MappingGuard guard(mapped, size_t(size));
                r = readEntries(QByteArrayView(base, qsizetype(size)), fullName, sink, blockBytes, stringsAtMost);
                shrank = guard.fileShrank();
            }
            file.unmap(mapped);
            if (shrank || (buffered && buffered->failure() == BufferedBlocks::Failure::CutShort))
                return Result::failure(loadFailure(fullName),
                                       QStringLiteral("the file was cut short by another program while it was read"));
            if (buffered && buffered->failure() == BufferedBlocks::Failure::ReadError)
                return Result::failure(loadFailure(fullName),
                                       QStringLiteral("cannot be read: ") + qt_error_string(buffered->error()));
            return r;
        }
    }
    if (size > MaxUnmappedRead)
        return Result::failure(loadFailure(fullName),
                               QStringLiteral("cannot be mapped, and %1 bytes are too many to read whole").arg(size));
    const QByteArray bytes = file.read(MaxUnmappedRead);
    if (file.error() != QFileDevice::NoError)
        return Result::failure(loadFailure(fullName), QStringLiteral("cannot be read: ") + file.errorString());
    return readEntries(bytes, fullName, sink, {}, stringsAtMost);
}

} // namespace

Result readLanguageDllViews(const QString &fileName, const StringViewSink &sink)
{
    EntryDecoder decoder;
    return readFile(fileName, [&](int id, QByteArrayView units) { sink(id, decoder.decode(units)); }, {},
                    Blocks::Mapped);
}

namespace {

// The decoder's rule, with each piece between line breaks converted as it is
// found instead of being found first and converted after: a lone CR stays,
// a CR LF pair or a lone LF becomes the escape, a NUL ends the text.
class LineWriter
{
public:
    explicit LineWriter(Utf8Lines &out) : m_out(out) {}

    void operator()(int id, QByteArrayView entry)
    {
        const QStringView units = m_decoder.readable(entry);
        const qsizetype keep = units.size();
        m_out.startLine(id, keep);
        qsizetype i = 0;
        while ((i += m_out.appendUpToBreak(units.sliced(i))) < keep && units[i] != u'\0') {
            if (units[i] == u'\r' && (i + 1 == keep || units[i + 1] != u'\n')) {
                m_out.appendAscii(QLatin1String("\r"));
                ++i;
                continue;
            }
            m_out.appendAscii(LineBreaks::EscapedAscii);
            i += units[i] == u'\r' ? 2 : 1;
        }
        m_out.endLine();
    }

private:
    Utf8Lines &m_out;
    EntryDecoder m_decoder;
};

} // namespace

Result readLanguageDllLines(const QString &fileName, Utf8Lines &out)
{
    LineWriter line(out);
    return readFile(fileName, [&line](int id, QByteArrayView entry) { line(id, entry); }, {}, Blocks::Buffered);
}

Result readLanguageDllBytesLines(QByteArrayView image, const QString &nameForMessage, Utf8Lines &out)
{
    LineWriter line(out);
    return readEntries(image, nameForMessage, [&line](int id, QByteArrayView entry) { line(id, entry); });
}

Result readLanguageDll(const QString &fileName, const StringSink &sink)
{
    EntryDecoder decoder;
    const StringViewSink copying = copyingInto(sink);
    return readFile(fileName, [&](int id, QByteArrayView units) { copying(id, decoder.decode(units)); }, {},
                    Blocks::Buffered);
}

Result readLanguageDllInto(const QString &fileName, bool isSource, RecordTable &table, LanguageBoxes &boxes,
                           const BoxChanged &boxChanged)
{
    // Emptied before the module is read, so a failed read leaves no stale texts.
    if (!isSource)
        table.ClearDestinations();
    const auto add = [isSource, &table, &boxes, &boxChanged](int id, QStringView text) {
        const AddOutcome::Kind kind = table.AddLanguageString(isSource, id, text).kind;
        if (kind != AddOutcome::LanguageId && kind != AddOutcome::LanguageName)
            return;
        QString &box = kind == AddOutcome::LanguageId ? boxes.id : boxes.name;
        box = text.toString();
        if (boxChanged)
            boxChanged(kind, box);
    };
    // A source gets room for as many records as its blocks can hold, so the
    // table is never moved while it fills; the texts are at most half the
    // module's bytes in units. Room not used is never touched.
    // One reference captured, so the callback fits std::function's own room.
    const struct
    {
        bool isSource;
        RecordTable &table;
        const QString &fileName;
    } read{isSource, table, fileName};
    const auto reserve = [&read](qsizetype strings) {
        const int records =
            read.isSource ? int(std::min<qsizetype>(strings, StringTable::MaxId + 1)) + read.table.RecordCount() : 0;
        const qsizetype unitsAtMost = read.table.KeepsSearchKeys() ? QFileInfo(read.fileName).size() / 2 : 0;
        read.table.reserve(records, read.isSource ? ColSource : ColDest, unitsAtMost);
    };
    EntryDecoder decoder;
    return readFile(fileName, [&](int id, QByteArrayView units) { add(id, decoder.decode(units)); }, reserve,
                    Blocks::Buffered);
}
