#include "langdll/LanguageDllWriter.h"
#include "langdll/PeLayout.h"
#include "common/WholeFile.h"
#include "langdll/EmptyDllTemplate.h"
#include "langdll/IntegerText.h"
#include "langdll/ReadBack.h"
#include "langdll/StringTableBlock.h"
#include "records/LineBreaks.h"

#include <QIODevice>
#include <QtEndian>
#include <array>
#include <cstring>
#include <functional>
#include <utility>
#include <algorithm>
#include <vector>

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using PeLayout::RtString;
constexpr std::uint32_t SubdirectoryBit = PeLayout::ResourceDirectoryEntry::HighBit;
constexpr std::uint16_t StringTableLanguage = DllStringTableLanguage;
constexpr int LangIdBlock = StringTable::blockOfId(7000);
constexpr int MaxEntryUnits = 0xFFFF;
constexpr std::uint64_t MaxImageSize = 0xFFFFFFFFull;

// A slot names what fills it: 0 nothing, 1..RecordCount a grid row, or one of
// the two language boxes (which the grid numbering puts right after the rows).
enum : int { EmptySlot = 0, LangIdSlot = -1, LangNameSlot = -2 };

struct BlockPlan
{
    std::array<int, StringTable::SlotsPerBlock> slotSource{};
    // 16 length words plus the lengths of every text collected for the block,
    // as held in the table: repeated IDs and replaced reserved strings count.
    std::uint64_t unitCount = StringTable::SlotsPerBlock;
};

// Where one written block lies inside .rsrc.
struct BlockLayout
{
    int block = 0;
    std::uint32_t size = 0;
    std::uint32_t dataAt = 0;
};

std::uint32_t alignUp(std::uint64_t value, std::uint32_t alignment)
{
    return std::uint32_t((value + alignment - 1) / alignment * alignment);
}

void put16(char *at, std::uint16_t v)
{
    qToLittleEndian<quint16>(v, at);
}

void put32(char *at, std::uint32_t v)
{
    qToLittleEndian<quint32>(v, at);
}

std::uint32_t get32(const std::uint8_t *at)
{
    return qFromLittleEndian<quint32>(at);
}

// The image checksum as the platform computes it: a 16-bit one's-complement
// style sum of the file's little-endian words with the checksum field taken
// as zero, plus the file length. Word sums of separate even-aligned ranges
// simply add up, so the writer sums each block while it is still in the
// cache. Summing into 64 bits and folding the carries once at the end gives
// the same value as folding after every word: both are the total modulo
// 0xFFFF, kept non-zero for a non-zero total.
std::uint64_t wordSum(const char *bytes, qsizetype count)
{
    std::uint64_t sum = 0;
    const qsizetype words = count / 2;
    qsizetype i = 0;
#if defined(__SSE2__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Eight words at a time, widened to 32 bits in four lanes of each of two
    // sums; a lane takes at most 2^15 words before it is added to the total,
    // so it never overflows.
    const __m128i zero = _mm_setzero_si128();
    while (words - i >= 8) {
        __m128i low = zero, high = zero;
        const qsizetype stop = std::min<qsizetype>(words, i + qsizetype(8) * 32768);
        for (; i + 8 <= stop; i += 8) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 2 * i));
            low = _mm_add_epi32(low, _mm_unpacklo_epi16(eight, zero));
            high = _mm_add_epi32(high, _mm_unpackhi_epi16(eight, zero));
        }
        alignas(16) std::uint32_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), low);
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes + 4), high);
        for (const std::uint32_t lane : lanes)
            sum += lane;
    }
#endif
    for (; i < words; ++i)
        sum += qFromLittleEndian<quint16>(bytes + 2 * i);
    if (count % 2 != 0)
        sum += std::uint8_t(bytes[count - 1]);
    return sum;
}

std::uint32_t foldedChecksum(std::uint64_t sum, qsizetype fileSize)
{
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return std::uint32_t(sum) + std::uint32_t(fileSize);
}

// The size of .rsrc and where each block's data goes: type 6, one integer
// name per block in ascending order, each with the single language 1 and its
// data entry, then the block data, each 4-aligned.
// The resource tree the writer lays out in .rsrc: the root with one entry
// (type 6), the type directory with one entry per block, one language
// directory of one entry per block, one data entry per block, then the
// block data, each 4-aligned.
namespace Tree {
using namespace PeLayout;
constexpr std::uint32_t DirectoryWithOne = ResourceDirectoryTable::Size + ResourceDirectoryEntry::Size;
constexpr std::uint32_t TypeDirectory = DirectoryWithOne; // right after the root
constexpr std::uint32_t nameEntry(std::uint32_t i)
{
    return TypeDirectory + ResourceDirectoryTable::Size + ResourceDirectoryEntry::Size * i;
}
constexpr std::uint32_t languageDirectory(std::uint32_t n, std::uint32_t i)
{
    return nameEntry(n) + DirectoryWithOne * i;
}
constexpr std::uint32_t dataEntry(std::uint32_t n, std::uint32_t i)
{
    return languageDirectory(n, n) + ResourceDataEntry::Size * i;
}
} // namespace Tree

// The size of .rsrc and where each block's data goes.
std::uint32_t layOutResources(std::vector<BlockLayout> &blocks)
{
    const auto n = std::uint32_t(blocks.size());
    if (n == 0)
        return PeLayout::ResourceDirectoryTable::Size; // an empty root directory, as in the template
    std::uint64_t end = Tree::dataEntry(n, n);
    for (BlockLayout &b : blocks) {
        end = alignUp(end, 4);
        b.dataAt = std::uint32_t(end);
        end += b.size;
    }
    return std::uint32_t(end);
}

// The resource directory written into .rsrc (which starts at rsrc).
void writeResourceDirectory(char *rsrc, const std::vector<BlockLayout> &blocks, std::uint32_t sectionRva)
{
    using namespace PeLayout;
    const auto n = std::uint32_t(blocks.size());
    if (n == 0)
        return;
    const auto entry = [rsrc](std::uint32_t directory, std::uint32_t i) {
        return rsrc + directory + ResourceDirectoryTable::Size + ResourceDirectoryEntry::Size * i;
    };
    put16(rsrc + ResourceDirectoryTable::NumberOfIdEntries, 1); // root: one ID entry
    put32(entry(0, 0) + ResourceDirectoryEntry::NameOrId, RtString);
    put32(entry(0, 0) + ResourceDirectoryEntry::Target, SubdirectoryBit | Tree::TypeDirectory);
    put16(rsrc + Tree::TypeDirectory + ResourceDirectoryTable::NumberOfIdEntries, std::uint16_t(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t langDir = Tree::languageDirectory(n, i);
        const std::uint32_t dataEntry = Tree::dataEntry(n, i);
        put32(entry(Tree::TypeDirectory, i) + ResourceDirectoryEntry::NameOrId, std::uint32_t(blocks[i].block));
        put32(entry(Tree::TypeDirectory, i) + ResourceDirectoryEntry::Target, SubdirectoryBit | langDir);
        put16(rsrc + langDir + ResourceDirectoryTable::NumberOfIdEntries, 1);
        put32(entry(langDir, 0) + ResourceDirectoryEntry::NameOrId, StringTableLanguage);
        put32(entry(langDir, 0) + ResourceDirectoryEntry::Target, dataEntry);
        put32(rsrc + dataEntry + ResourceDataEntry::DataRva, sectionRva + blocks[i].dataAt);
        put32(rsrc + dataEntry + ResourceDataEntry::DataSize, blocks[i].size);
    }
}

// The size of the module around .rsrc of the given size.
qsizetype imageSize(std::uint32_t rsrcSize)
{
    using namespace EmptyDll;
    const std::uint32_t relocRawSize = get32(bytes().data() + RelocHeader + PeLayout::SectionHeader::SizeOfRawData);
    return qsizetype(HeadersSize) + alignUp(rsrcSize, FileAlignment) + relocRawSize;
}

// The template's headers, the grown .rsrc (its directory area zero),
// .reloc moved behind it, and every header field that follows from the new
// section table, written into out (imageSize bytes, already zero when
// zeroed). The checksum is set once the contents are in.
void imageAround(std::uint32_t rsrcSize, const std::vector<BlockLayout> &blocks, char *out, bool zeroed)
{
    using namespace EmptyDll;
    const std::uint8_t *tmpl = bytes().data();
    const std::uint32_t rsrcRawSize = alignUp(rsrcSize, FileAlignment);
    const std::uint32_t relocRva = RsrcRva + alignUp(rsrcSize, SectionAlignment);
    const std::uint32_t relocRawOffset = RsrcRaw + rsrcRawSize;
    using namespace PeLayout;
    const std::uint32_t relocRawSize = get32(tmpl + RelocHeader + SectionHeader::SizeOfRawData);
    const std::uint32_t relocVirtualSize = get32(tmpl + RelocHeader + SectionHeader::VirtualSize);
    static_assert(RsrcRaw == HeadersSize, ".rsrc follows the headers directly");

    // Block data is left for the writer, which fills every byte of it; all
    // else that is not template is zero.
    std::memcpy(out, tmpl, HeadersSize);
    if (!zeroed) {
        std::uint64_t zeroFrom = RsrcRaw;
        for (const BlockLayout &b : blocks) {
            std::memset(out + zeroFrom, 0, size_t(RsrcRaw + b.dataAt - zeroFrom));
            zeroFrom = RsrcRaw + b.dataAt + b.size;
        }
        std::memset(out + zeroFrom, 0, size_t(relocRawOffset - zeroFrom));
    }
    std::memcpy(out + relocRawOffset, tmpl + RelocRaw, relocRawSize);

    put32(out + RsrcHeader + SectionHeader::VirtualSize, rsrcSize);
    put32(out + RsrcHeader + SectionHeader::SizeOfRawData, rsrcRawSize);
    put32(out + RelocHeader + SectionHeader::VirtualAddress, relocRva);
    put32(out + RelocHeader + SectionHeader::PointerToRawData, relocRawOffset);
    put32(out + ResourceDirectory + DataDirectory::Rva, RsrcRva);
    put32(out + ResourceDirectory + DataDirectory::DataSize, rsrcSize);
    put32(out + RelocationDirectory + DataDirectory::Rva, relocRva);
    put32(out + RelocationDirectory + DataDirectory::DataSize, relocVirtualSize);
    put32(out + SizeOfInitializedData, rsrcRawSize + relocRawSize);
    put32(out + SizeOfImage, relocRva + alignUp(relocVirtualSize, SectionAlignment));
}

Result readBackFailure()
{
    return Result::failure(QStringLiteral("The language DLL did not read back as written; it was not saved."));
}

QString notAnInteger(const QString &id)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(id);
}

// The value of an ID of up to nine plain decimal digits, the form every ID
// read from a module has, for which the runtime's rules give just that
// value; anything else is left to them.
std::optional<std::int32_t> plainDigits(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 9)
        return std::nullopt;
    std::int32_t value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        value = value * 10 + (u - u'0');
    }
    return value;
}

// Step 1: every record's ID as a number. Every ID is converted before any is
// checked for range, and all of it before anything is laid out: a text that
// is no number is the failure the conversion reports, wherever it stands,
// and a bad ID leaves nothing half built.
Result convertIds(const RecordTable &table, std::vector<int> &ids)
{
    const int records = table.RecordCount();
    ids.assign(size_t(records) + 1, 0);
    for (int row = 1; row <= records; ++row) {
        const QString &idText = table.record(row).id;
        auto id = plainDigits(idText);
        if (!id)
            id = parseRuntimeInteger(idText);
        if (!id)
            return Result::failure(notAnInteger(idText));
        ids[size_t(row)] = *id;
    }
    for (int row = 1; row <= records; ++row) {
        // A string table has room for IDs 0 to 65535 only; anything else would
        // land in a wrong slot or a resource name that cannot exist.
        if (ids[size_t(row)] < 0 || ids[size_t(row)] > StringTable::MaxId)
            return Result::failure(
                QStringLiteral("String ID '%1' is outside the range 0 to 65535.").arg(table.record(row).id));
    }
    return Result::success();
}

// Step 2: one pass groups the records by block; a later row with the same
// ID takes the slot while the lengths of both count towards the block's
// size. The language boxes come last, so they replace records 7000 and 7001.
std::vector<BlockPlan> planBlocks(const RecordTable &table, const std::vector<int> &ids, const QString &langId,
                                  const QString &langName)
{
    std::vector<BlockPlan> plans(StringTable::MaxBlock + 1);
    for (int row = 1; row <= table.RecordCount(); ++row) {
        BlockPlan &plan = plans[size_t(StringTable::blockOfId(ids[size_t(row)]))];
        plan.slotSource[size_t(StringTable::slotOfId(ids[size_t(row)]))] = row;
        plan.unitCount += std::uint64_t(table.record(row).dest.size());
    }
    BlockPlan &reserved = plans[LangIdBlock];
    reserved.slotSource[size_t(StringTable::slotOfId(7000))] = LangIdSlot;
    reserved.unitCount += std::uint64_t(langId.size());
    reserved.slotSource[size_t(StringTable::slotOfId(7001))] = LangNameSlot;
    reserved.unitCount += std::uint64_t(langName.size());
    return plans;
}

// Step 3: the blocks written (those whose texts hold at least one code unit)
// and their data sizes: 2 x (16 + L + 1) + 16 bytes, rounded up to 4.
Result sizeBlocks(const std::vector<BlockPlan> &plans, std::vector<BlockLayout> &blocks)
{
    std::uint64_t total = EmptyDll::Size;
    for (int b = 1; b <= StringTable::MaxBlock; ++b) {
        const BlockPlan &plan = plans[size_t(b)];
        if (plan.unitCount <= StringTable::SlotsPerBlock)
            continue;
        std::uint64_t size = 2 * (plan.unitCount + 1) + 16;
        if (size % 4 == 2)
            size += 2;
        total += size + 64;
        if (total > MaxImageSize)
            return Result::failure(QStringLiteral("The texts are too long to fit in a language DLL."));
        blocks.push_back({b, std::uint32_t(size), 0});
    }
    return Result::success();
}

const QString *slotText(int source, const RecordTable &table, const QString &langId, const QString &langName)
{
    if (source == LangIdSlot)
        return &langId;
    if (source == LangNameSlot)
        return &langName;
    return source == EmptySlot ? nullptr : &table.record(source).dest;
}

// Step 5: lays out the entries of one block at data (layout.size bytes) and
// keeps in meant what each slot was meant to hold, for the proof. Copies of
// the table's texts share their data, so this allocates only where a line
// break was restored.
Result fillBlock(const BlockLayout &layout, const BlockPlan &plan, const RecordTable &table, const QString &langId,
                 const QString &langName, char *data, std::array<QString, StringTable::SlotsPerBlock> &meant)
{
    std::uint64_t pos = 0;
    for (int slot = 0; slot < StringTable::SlotsPerBlock; ++slot) {
        const int source = plan.slotSource[size_t(slot)];
        const QString *text = slotText(source, table, langId, langName);
        QString &stored = meant[size_t(slot)];
        stored = text ? LineBreaks::restoreForDll(*text) : QString();
        if (stored.size() > MaxEntryUnits) {
            const QString idText = source == LangIdSlot ? QStringLiteral("7000")
                : source == LangNameSlot              ? QStringLiteral("7001")
                                                      : table.record(source).id;
            return Result::failure(
                QStringLiteral("The text of string ID '%1' is longer than 65535 characters.").arg(idText));
        }
        const auto units = std::uint64_t(stored.size());
        // Restoring only shortens a text and the size counts every text
        // collected, so the entries always fit; checked all the same.
        if (pos + 2 + 2 * units > layout.size)
            return Result::failure(QStringLiteral("String block %1 does not fit its data size.").arg(layout.block));
        put16(data + pos, std::uint16_t(units));
        qToLittleEndian<quint16>(stored.constData(), qsizetype(units), data + pos + 2);
        pos += 2 + 2 * units;
    }
    std::memset(data + pos, 0, size_t(layout.size - pos));
    return Result::success();
}

// Where the bytes of the blocks go while the image is built: into the image
// itself, or into a buffer that is written to a file as it fills, so that a
// module is never held whole. Either way the image keeps everything else
// (headers, resource directory, relocations), which is what the proof and
// the checksum look at.
class ImageInMemory
{
public:
    explicit ImageInMemory(QByteArray &image) : m_image(image) {}
    char *imageArea(qsizetype size, bool &zeroed)
    {
        m_image = QByteArray(size, Qt::Uninitialized);
        zeroed = false;
        return m_image.data();
    }
    char *blockArea(std::uint64_t offset, std::uint32_t) { return m_image.data() + offset; }
    bool finish() { return true; }

private:
    QByteArray &m_image;
};

class ImageToFile
{
public:
    explicit ImageToFile(QIODevice &file) : m_file(file) { m_buffer.reserve(FlushAt + ReserveForBlock); }
    ImageToFile(const ImageToFile &) = delete;
    ImageToFile &operator=(const ImageToFile &) = delete;
    ~ImageToFile()
    {
        if (m_mapped)
            munmap(m_mapped, size_t(m_size));
    }

    // The image lies in pages of its own, straight from the system and
    // zero: the blocks' share of it is never written, so it never takes
    // memory (from the heap it would, where the heap is in huge pages).
    char *imageArea(qsizetype size, bool &zeroed)
    {
        m_size = size;
        void *pages = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                           -1, 0);
        if (pages == MAP_FAILED) {
            m_fallback = QByteArray(size, Qt::Uninitialized);
            m_image = m_fallback.data();
            zeroed = false;
            return m_image;
        }
        m_mapped = pages;
        m_image = static_cast<char *>(pages);
        zeroed = true;
        return m_image;
    }

    // The bytes of the image before the block, then room for the block.
    char *blockArea(std::uint64_t offset, std::uint32_t size)
    {
        append(m_image + m_written, qsizetype(offset - m_written));
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + qsizetype(size));
        m_written = offset + size;
        return m_buffer.data() + at;
    }

    // The rest of the image, then the checksum the header now holds.
    bool finish()
    {
        append(m_image + m_written, m_size - qsizetype(m_written));
        if (!flush() || !m_file.seek(EmptyDll::CheckSum))
            return false;
        return m_file.write(m_image + EmptyDll::CheckSum, 4) == 4;
    }

private:
    // Written out in pieces of a quarter megabyte: few writes, and a buffer
    // that takes little memory (every page of it is new to the process).
    // A block larger than the room kept for one grows the buffer once.
    static constexpr qsizetype FlushAt = qsizetype(256) << 10;
    static constexpr qsizetype ReserveForBlock = qsizetype(64) << 10;

    void append(const char *bytes, qsizetype count)
    {
        if (m_buffer.size() >= FlushAt)
            flush();
        m_buffer.append(bytes, count);
    }

    bool flush()
    {
        if (!m_buffer.isEmpty() && !m_failed && m_file.write(m_buffer) != m_buffer.size())
            m_failed = true;
        m_buffer.resize(0);
        return !m_failed;
    }

    char *m_image = nullptr;
    qsizetype m_size = 0;
    void *m_mapped = nullptr;
    QByteArray m_fallback;
    QIODevice &m_file;
    QByteArray m_buffer;
    std::uint64_t m_written = 0;
    bool m_failed = false;
};

// Steps 1 to 3 (and where each block's data goes in .rsrc), and every refusal the table can meet, before anything is
// written: a refused save touches no file.
struct Plan
{
    std::vector<BlockPlan> plans;
    std::vector<BlockLayout> blocks;
    std::uint32_t rsrcSize = 0;
};

Result makePlan(const RecordTable &table, const QString &langId, const QString &langName, Plan &plan)
{
    std::vector<int> ids;
    if (Result r = convertIds(table, ids); !r)
        return r;
    plan.plans = planBlocks(table, ids, langId, langName);
    if (Result r = sizeBlocks(plan.plans, plan.blocks); !r)
        return r;
    plan.rsrcSize = layOutResources(plan.blocks);
    // Restoring line breaks only shortens a text, so only a text held longer
    // than an entry can hold may be one that does not fit; fillBlock checks
    // again as it writes.
    std::array<QString, StringTable::SlotsPerBlock> unused;
    for (const BlockLayout &layout : plan.blocks) {
        for (const int source : plan.plans[size_t(layout.block)].slotSource) {
            const QString *text = slotText(source, table, langId, langName);
            if (text && text->size() > MaxEntryUnits && LineBreaks::restoreForDll(*text).size() > MaxEntryUnits) {
                std::vector<char> scratch(layout.size);
                return fillBlock(layout, plan.plans[size_t(layout.block)], table, langId, langName, scratch.data(),
                                 unused);
            }
        }
    }
    return Result::success();
}

// Steps 4 to 7 for a plan; the image it leaves holds everything but, where
// the output writes them elsewhere, the blocks.
template <typename Output>
Result buildImage(const Plan &plan, const RecordTable &table, const QString &langId, const QString &langName,
                  Output &output)
{
    // Step 4: the module built around the blocks: template headers,
    // resource directory, relocations moved behind the grown .rsrc.
    const qsizetype size = imageSize(plan.rsrcSize);
    bool zeroed = false;
    char *const out = output.imageArea(size, zeroed);
    imageAround(plan.rsrcSize, plan.blocks, out, zeroed);
    const QByteArrayView image(out, size);
    char *const rsrc = out + EmptyDll::RsrcRaw;
    writeResourceDirectory(rsrc, plan.blocks, EmptyDll::RsrcRva);

    // Step 5: each block filled where the output wants it and, while it is
    // in the cache, its share of the checksum and the proof that the
    // reader's framing gives back every meant text.
    std::uint64_t blockWordSum = 0;
    std::vector<PlacedBlock> placed;
    placed.reserve(plan.blocks.size());
    std::array<QString, StringTable::SlotsPerBlock> meant;
    for (const BlockLayout &layout : plan.blocks) {
        const std::uint64_t offset = std::uint64_t(EmptyDll::RsrcRaw) + layout.dataAt;
        char *const data = output.blockArea(offset, layout.size);
        if (Result r = fillBlock(layout, plan.plans[size_t(layout.block)], table, langId, langName, data, meant); !r)
            return r;
        blockWordSum += wordSum(data, qsizetype(layout.size));
        if (!entriesReadBackAs(QByteArrayView(data, qsizetype(layout.size)), meant))
            return readBackFailure();
        placed.push_back({layout.block, offset, layout.size});
    }

    // Step 6: the checksum, from everything but the blocks with the checksum
    // field's words taken out, plus the blocks' sums.
    std::uint64_t sum = blockWordSum;
    std::uint64_t from = 0;
    for (const PlacedBlock &p : placed) {
        sum += wordSum(image.constData() + from, qsizetype(p.offset - from));
        from = p.offset + p.size;
    }
    sum += wordSum(image.constData() + from, image.size() - qsizetype(from));
    static_assert(EmptyDll::CheckSum % 2 == 0 && EmptyDll::CheckSum + 4 <= EmptyDll::RsrcRaw,
                  "the checksum field is two words of the headers");
    sum -= wordSum(image.constData() + EmptyDll::CheckSum, 4);
    put32(out + EmptyDll::CheckSum, foldedChecksum(sum, image.size()));

    // Step 7, proof by reading, second half: the reader's walk of the image
    // finds every block exactly where it was placed (the entries were proven
    // above), or the save is not a success. The walk reads the headers and
    // the resource directory only, never a block's bytes.
    if (!blocksFoundAsPlaced(image, StringTableLanguage, placed))
        return readBackFailure();
    // A failed write: the file's own error says why.
    return output.finish() ? Result::success() : Result::failure({});
}

} // namespace

DllImage buildLanguageDll(const RecordTable &table, const QString &langId, const QString &langName)
{
    Plan plan;
    if (Result r = makePlan(table, langId, langName, plan); !r)
        return {r, {}};
    QByteArray image;
    ImageInMemory output(image);
    if (Result r = buildImage(plan, table, langId, langName, output); !r)
        return {r, {}};
    return {Result::success(), std::move(image)};
}

Result saveLanguageDll(const QString &fileName, const RecordTable &table, const QString &langId,
                       const QString &langName)
{
    if (table.RecordCount() == 0)
        return Result::failure(QStringLiteral("There is no data to export."));
    Plan plan;
    if (Result r = makePlan(table, langId, langName, plan); !r)
        return r;

    // The module reaches its name whole or not at all; its blocks are
    // written as they are filled, never held together in memory.
    return writeWholeFile(fileName, [&](QIODevice &file) {
        ImageToFile output(file);
        return buildImage(plan, table, langId, langName, output);
    });
}
