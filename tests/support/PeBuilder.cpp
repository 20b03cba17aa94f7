#include "PeBuilder.h"

#include "tests/support/TestIo.h"

#include <cstring>
#include <functional>

using TestIo::get16;
using TestIo::get32;
using TestIo::put16;
using TestIo::put32;

namespace PeBuilder {

QByteArray block(const QMap<int, QString> &texts, int size)
{
    QByteArray b;
    for (int slot = 0; slot < 16; ++slot) {
        const QString t = texts.value(slot);
        put16(b, b.size(), quint16(t.size()));
        for (QChar c : t)
            put16(b, b.size(), c.unicode());
    }
    if (size > 0)
        b.resize(size, '\0');
    return b;
}

Tree makeTree(const QList<Name> &names, quint32 baseRva)
{
    Tree t;
    QByteArray &b = t.bytes;
    put16(b, 14, 1);
    put32(b, 16, 6);
    t.typeDir = 24;
    put32(b, 20, Sub | t.typeDir);
    put16(b, t.typeDir + 14, quint16(names.size()));
    quint32 at = t.typeDir + 16 + 8 * quint32(names.size());
    for (int i = 0; i < names.size(); ++i) {
        t.nameEntries << t.typeDir + 16 + 8 * quint32(i);
        t.langDirs << at;
        put32(b, t.nameEntries[i], names[i].id);
        put32(b, t.nameEntries[i] + 4, Sub | at);
        put16(b, at + 14, quint16(names[i].langs.size()));
        at += 16 + 8 * quint32(names[i].langs.size());
    }
    for (int i = 0; i < names.size(); ++i) {
        for (int j = 0; j < names[i].langs.size(); ++j) {
            if (j == 0)
                t.dataEntries << at;
            put32(b, t.langDirs[i] + 16 + 8 * j, names[i].langs[j].id);
            put32(b, t.langDirs[i] + 20 + 8 * j, at);
            at += 16;
        }
    }
    quint32 entry = t.langDirs.isEmpty() ? at : t.dataEntries.value(0);
    for (const Name &n : names) {
        for (const Lang &l : n.langs) {
            at = (at + 3) & ~3u;
            put32(b, entry, baseRva + at);
            put32(b, entry + 4, quint32(l.data.size()));
            b.resize(at, '\0');
            b.append(l.data);
            at += quint32(l.data.size());
            entry += 16;
        }
    }
    return t;
}

QByteArray makePe(const QByteArray &section, quint32 sectionRva)
{
    QByteArray b(0x200, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, PeAt);
    b[PeAt] = 'P';
    b[PeAt + 1] = 'E';
    put16(b, PeAt + 4, 0x14C);
    put16(b, PeAt + 6, 1);
    put16(b, PeAt + 20, 0xE0);
    put16(b, PeAt + 22, 0x2102);
    put16(b, Optional, 0x10B);
    put32(b, Optional + 32, 0x1000);
    put32(b, Optional + 36, 0x200);
    put32(b, Optional + 56, 0x2000);
    put32(b, Optional + 60, 0x200);
    put32(b, Optional + 92, 16);
    put32(b, Optional + 96 + 16, sectionRva);
    put32(b, Optional + 96 + 20, quint32(section.size()));
    const qsizetype raw = (section.size() + 0x1FF) & ~qsizetype(0x1FF);
    std::memcpy(b.data() + SectionHeader, ".rsrc", 5);
    put32(b, SectionHeader + 8, quint32(section.size()));
    put32(b, SectionHeader + 12, sectionRva);
    put32(b, SectionHeader + 16, quint32(raw));
    put32(b, SectionHeader + 20, 0x200);
    put32(b, SectionHeader + 36, 0x40000040);
    b.append(section);
    b.resize(0x200 + raw, '\0');
    return b;
}

Layout layoutOf(const QByteArray &image)
{
    Layout l;
    const qint64 pe = get32(image, 0x3C);
    l.fileHeader = pe + 4;
    l.sectionCount = get16(image, l.fileHeader + 2);
    l.optional = l.fileHeader + 20;
    l.sections = l.optional + get16(image, l.fileHeader + 16);
    const quint32 rsrcRva = get32(image, l.optional + 96 + 2 * 8);
    for (int s = 0; s < l.sectionCount; ++s) {
        const qint64 h = l.sections + 40 * s;
        const quint32 va = get32(image, h + 12);
        if (rsrcRva >= va && rsrcRva < va + get32(image, h + 16))
            l.resourceRoot = rsrcRva - va + get32(image, h + 20);
    }
    // Type, name and language: three levels, no deeper, so a looping tree
    // cannot keep the walk going.
    std::function<void(qint64, int)> walk = [&](qint64 dir, int depth) {
        l.directories << dir;
        const int entries = get16(image, dir + 12) + get16(image, dir + 14);
        for (int e = 0; e < entries; ++e) {
            const quint32 target = get32(image, dir + 16 + 8 * e + 4);
            if (target & Sub) {
                if (depth < 3)
                    walk(l.resourceRoot + (target & ~Sub), depth + 1);
            } else {
                l.dataEntries << l.resourceRoot + target;
            }
        }
    };
    walk(l.resourceRoot, 1);
    return l;
}

} // namespace PeBuilder
