#pragma once
// PE images made byte by byte, independently of the writer, so that a test
// can plant each fault exactly; and a walk that finds where the headers and
// the resource tree of a well-formed image lie.
#include "langdll/PeLayout.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace PeBuilder {

// The bytes of one string-table block: each slot's length and code units in
// slot order, zero words for empty slots, zero fill up to size.
QByteArray block(const QMap<int, QString> &texts, int size = 0);

struct Lang
{
    quint32 id;
    QByteArray data;
};
struct Name
{
    quint32 id;
    QList<Lang> langs;
};

// A resource tree of one type (string tables) and the offsets, within it,
// of the parts a test damages.
struct Tree
{
    QByteArray bytes;
    quint32 typeDir = 0;
    QList<quint32> nameEntries; // offsets of the name entries in the type directory
    QList<quint32> langDirs;
    QList<quint32> dataEntries; // first language of each name
};

// High bit of a directory entry's target: it leads to a subdirectory.
constexpr quint32 Sub = PeLayout::ResourceDirectoryEntry::HighBit;

// The tree for a section that starts at baseRva.
Tree makeTree(const QList<Name> &names, quint32 baseRva);

// Where makePe puts the PE signature, the optional header and the one
// section header.
constexpr qsizetype PeAt = 0x80;
constexpr qsizetype Optional = PeAt + PeLayout::PeSignatureSize + PeLayout::FileHeader::Size;
constexpr qsizetype SectionHeader = Optional + PeLayout::OptionalHeader::Size32;

// A PE32 image with one section at sectionRva (file offset 0x200) holding
// `section`, which the resource data directory names whole.
QByteArray makePe(const QByteArray &section, quint32 sectionRva = 0x1000);

// Where the headers of a well-formed image are, as file offsets.
struct Layout
{
    qint64 fileHeader = 0; // COFF file header
    qint64 optional = 0;   // optional header
    qint64 sections = 0;   // first section header
    int sectionCount = 0;
    qint64 resourceRoot = 0;   // the root resource directory
    QList<qint64> directories; // every resource directory, root first
    QList<qint64> dataEntries; // every resource data entry
};

Layout layoutOf(const QByteArray &image);

} // namespace PeBuilder
