#include "langdll/LanguageDllWriter.h"
#include "langdll/EmptyDllTemplate.h"
#include "langdll/IntegerText.h"
#include "langdll/ReadBack.h"
#include "langdll/StringTableBlock.h"
#include "records/LineBreaks.h"

#include <QFileInfo>
#include <QSaveFile>
#include <array>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t RtString = 6;
constexpr std::uint32_t SubdirectoryBit = 0x80000000u;
constexpr std::uint16_t StringTableLanguage = 1;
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

struct WrittenBlock
{
    int block = 0;
    QByteArray data;
};

std::uint32_t alignUp(std::uint64_t value, std::uint32_t alignment)
{
    return std::uint32_t((value + alignment - 1) / alignment * alignment);
}

void put16(QByteArray &b, qsizetype at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void put32(QByteArray &b, qsizetype at, std::uint32_t v)
{
    put16(b, at, std::uint16_t(v & 0xFFFF));
    put16(b, at + 2, std::uint16_t(v >> 16));
}

std::uint32_t get32(const QByteArray &b, qsizetype at)
{
    return std::uint32_t(std::uint8_t(b[at])) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8)
        | (std::uint32_t(std::uint8_t(b[at + 2])) << 16) | (std::uint32_t(std::uint8_t(b[at + 3])) << 24);
}

// The image checksum as the platform computes it: a 16-bit one's-complement
// style sum of the file's words with the checksum field taken as zero, plus
// the file length.
std::uint32_t peChecksum(const QByteArray &image, qsizetype checksumOffset)
{
    std::uint64_t sum = 0;
    const qsizetype n = image.size();
    const char *b = image.constData();
    for (qsizetype i = 0; i < n; i += 2) {
        std::uint32_t word = std::uint8_t(b[i]);
        if (i + 1 < n)
            word |= std::uint32_t(std::uint8_t(b[i + 1])) << 8;
        if (i >= checksumOffset && i < checksumOffset + 4)
            word = 0;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return std::uint32_t(sum) + std::uint32_t(n);
}

// The .rsrc contents: type 6, one integer name per block in ascending order,
// each with the single language 1 and its data entry, then the block data.
QByteArray resourceSection(const std::vector<WrittenBlock> &blocks, std::uint32_t sectionRva)
{
    const auto n = std::uint32_t(blocks.size());
    if (n == 0)
        return QByteArray(16, '\0'); // an empty root directory, as in the template

    const std::uint32_t typeDir = 16 + 8;
    const std::uint32_t nameDirs = typeDir + 16 + 8 * n; // one language directory per block
    const std::uint32_t dataEntries = nameDirs + 24 * n;
    std::uint64_t end = dataEntries + 16ull * n;
    std::vector<std::uint32_t> dataAt;
    dataAt.reserve(n);
    for (const WrittenBlock &b : blocks) {
        end = alignUp(end, 4);
        dataAt.push_back(std::uint32_t(end));
        end += std::uint64_t(b.data.size());
    }

    QByteArray s(qsizetype(end), '\0');
    put16(s, 14, 1); // root: one ID entry
    put32(s, 16, RtString);
    put32(s, 20, SubdirectoryBit | typeDir);
    put16(s, typeDir + 14, std::uint16_t(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t nameEntry = typeDir + 16 + 8 * i;
        const std::uint32_t langDir = nameDirs + 24 * i;
        const std::uint32_t dataEntry = dataEntries + 16 * i;
        put32(s, nameEntry, std::uint32_t(blocks[i].block));
        put32(s, nameEntry + 4, SubdirectoryBit | langDir);
        put16(s, langDir + 14, 1);
        put32(s, langDir + 16, StringTableLanguage);
        put32(s, langDir + 20, dataEntry);
        put32(s, dataEntry, sectionRva + dataAt[i]);
        put32(s, dataEntry + 4, std::uint32_t(blocks[i].data.size()));
        s.replace(qsizetype(dataAt[i]), blocks[i].data.size(), blocks[i].data);
    }
    return s;
}

// The whole module: template headers, the grown .rsrc, .reloc moved behind it,
// and every header field that follows from the new section table.
QByteArray assembleImage(const QByteArray &rsrc)
{
    using namespace EmptyDll;
    const QByteArray tmpl = QByteArrayView(bytes().data(), qsizetype(Size)).toByteArray();

    const auto rsrcSize = std::uint32_t(rsrc.size());
    const std::uint32_t rsrcRawSize = alignUp(rsrcSize, FileAlignment);
    const std::uint32_t relocRva = RsrcRva + alignUp(rsrcSize, SectionAlignment);
    const std::uint32_t relocRawOffset = RsrcRaw + rsrcRawSize;
    const std::uint32_t relocRawSize = get32(tmpl, RelocHeader + 16);

    QByteArray image = tmpl.first(HeadersSize);
    image.append(rsrc);
    image.append(QByteArray(qsizetype(rsrcRawSize - rsrcSize), '\0'));
    image.append(tmpl.sliced(RelocRaw, relocRawSize));

    put32(image, RsrcHeader + 8, rsrcSize);
    put32(image, RsrcHeader + 16, rsrcRawSize);
    put32(image, RelocHeader + 12, relocRva);
    put32(image, RelocHeader + 20, relocRawOffset);
    put32(image, ResourceDirectory, RsrcRva);
    put32(image, ResourceDirectory + 4, rsrcSize);
    put32(image, RelocationDirectory, relocRva);
    put32(image, RelocationDirectory + 4, get32(tmpl, RelocHeader + 8));
    put32(image, SizeOfInitializedData, rsrcRawSize + relocRawSize);
    put32(image, SizeOfImage, relocRva + alignUp(get32(tmpl, RelocHeader + 8), SectionAlignment));
    put32(image, CheckSum, peChecksum(image, CheckSum));
    return image;
}

QString notAnInteger(const QString &id)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(id);
}

} // namespace

DllImage buildLanguageDll(const RecordTable &table, const QString &langId, const QString &langName)
{
    const int records = table.RecordCount();

    // Every ID is converted and checked before anything is laid out, so a bad
    // one leaves nothing half built.
    std::vector<int> ids(size_t(records) + 1, 0);
    for (int row = 1; row <= records; ++row) {
        const QString &idText = table.record(row).id;
        const auto id = parseRuntimeInteger(idText);
        if (!id)
            return {Result::failure(notAnInteger(idText)), {}};
        // A string table has room for IDs 0 to 65535 only; anything else would
        // land in a wrong slot or a resource name that cannot exist.
        if (*id < 0 || *id > StringTable::MaxId)
            return {Result::failure(QStringLiteral("String ID '%1' is outside the range 0 to 65535.").arg(idText)),
                    {}};
        ids[size_t(row)] = *id;
    }

    // One pass groups the records by block; a later row with the same ID takes
    // the slot while the lengths of both count towards the block's size.
    std::vector<BlockPlan> plans(StringTable::MaxBlock + 1);
    for (int row = 1; row <= records; ++row) {
        BlockPlan &plan = plans[size_t(StringTable::blockOfId(ids[size_t(row)]))];
        plan.slotSource[size_t(StringTable::slotOfId(ids[size_t(row)]))] = row;
        plan.unitCount += std::uint64_t(table.record(row).dest.size());
    }
    BlockPlan &reserved = plans[LangIdBlock];
    reserved.slotSource[size_t(StringTable::slotOfId(7000))] = LangIdSlot;
    reserved.unitCount += std::uint64_t(langId.size());
    reserved.slotSource[size_t(StringTable::slotOfId(7001))] = LangNameSlot;
    reserved.unitCount += std::uint64_t(langName.size());

    std::vector<WrittenBlock> blocks;
    ExpectedStrings expected;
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
            return {Result::failure(QStringLiteral("The texts are too long to fit in a language DLL.")), {}};

        QByteArray data(qsizetype(size), '\0');
        qsizetype pos = 0;
        for (int slot = 0; slot < StringTable::SlotsPerBlock; ++slot) {
            const int source = plan.slotSource[size_t(slot)];
            const int id = (b - 1) * StringTable::SlotsPerBlock + slot;
            QString text;
            QString idText;
            if (source == LangIdSlot) {
                text = langId;
                idText = QStringLiteral("7000");
            } else if (source == LangNameSlot) {
                text = langName;
                idText = QStringLiteral("7001");
            } else if (source != EmptySlot) {
                text = table.record(source).dest;
                idText = table.record(source).id;
            }
            const QString stored = LineBreaks::restoreForDll(text);
            if (stored.size() > MaxEntryUnits)
                return {Result::failure(QStringLiteral("The text of string ID '%1' is longer than 65535 characters.")
                                            .arg(idText)),
                        {}};
            // Restoring only shortens a text and the size counts every text
            // collected, so the entries always fit; checked all the same.
            if (pos + 2 + 2 * stored.size() > data.size())
                return {Result::failure(QStringLiteral("String block %1 does not fit its data size.").arg(b)), {}};
            char *out = data.data() + pos;
            *out++ = char(stored.size() & 0xFF);
            *out++ = char(stored.size() >> 8);
            for (QChar c : stored) {
                *out++ = char(c.unicode() & 0xFF);
                *out++ = char(c.unicode() >> 8);
            }
            pos += 2 + 2 * stored.size();
            if (!stored.isEmpty()) {
                QString readable = StringTable::readableText(stored);
                if (readable.contains(QChar(u'\n')))
                    readable = LineBreaks::escapeFromDll(readable);
                expected.emplace_back(QString::number(id), std::move(readable));
            }
        }
        blocks.push_back({b, std::move(data)});
    }

    QByteArray image = assembleImage(resourceSection(blocks, EmptyDll::RsrcRva));

    // Proof by reading: the module must give back exactly what was meant to be
    // written, or the save is not a success.
    if (!readsBackAs(image, expected))
        return {Result::failure(QStringLiteral("The language DLL did not read back as written; it was not saved.")),
                {}};
    return {Result::success(), std::move(image)};
}

Result saveLanguageDll(const QString &fileName, const RecordTable &table, const QString &langId,
                       const QString &langName)
{
    if (table.RecordCount() == 0)
        return Result::failure(QStringLiteral("There is no data to export."));
    const DllImage image = buildLanguageDll(table, langId, langName);
    if (!image.result)
        return image.result;

    const QString fullName = QFileInfo(fileName).absoluteFilePath();
    auto cannotCreate = [&](const QString &reason) {
        return Result::failure(QStringLiteral("Cannot create file \"%1\". %2").arg(fullName, reason));
    };
    // The module reaches its name whole or not at all: a temporary file
    // beside it is renamed over the old one only once every byte is written.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return cannotCreate(file.errorString());
    if (file.write(image.bytes) != image.bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return cannotCreate(reason);
    }
    if (!file.commit())
        return cannotCreate(file.errorString());
    return Result::success();
}
