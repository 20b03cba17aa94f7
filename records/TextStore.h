#pragma once
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

// Where a table keeps the texts it reads in bulk: large chunks filled one
// text after another, each text handed out as a QString that refers to its
// place in a chunk (QString::fromRawData) instead of owning a block of its
// own. A 65,536-string module then costs a few dozen allocations instead of
// one per text, and emptying the table frees a few chunks instead of every
// text one by one.
//
// Such a QString, and every copy of it, is valid only while the store is:
// the tables that share a store (a copied table shares its original's) keep
// it alive. A text that must outlive its table is copied out with
// QString(view.data(), view.size()) or any change to it, which makes it a
// string of its own.
class TextStore
{
public:
    TextStore() = default;
    TextStore(const TextStore &) = delete;
    TextStore &operator=(const TextStore &) = delete;

    QString keep(QStringView text);

private:
    struct Chunk
    {
        std::unique_ptr<char16_t[], void (*)(char16_t *)> units{nullptr, nullptr};
        qsizetype capacity = 0;
        qsizetype used = 0;
    };
    void addChunk(qsizetype atLeast);

    std::vector<Chunk> m_chunks;
};
