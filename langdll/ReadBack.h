#pragma once
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// The writer's proof: a built module must read back, through the very reader
// that opens language DLLs, as exactly the strings it was meant to hold. It
// comes in two halves, cheap enough for every save of a full module.
//
// entriesReadBackAs: the reader's entry framing finds in one block's bytes
// exactly the meant texts, slot by slot, code unit by code unit (an empty
// text: no entry). Holding the whole stored text is stricter than comparing
// what a reader keeps of it. The writer runs it on each block right after
// filling it, while its bytes are still in the cache.
//
// blocksFoundAsPlaced: the reader's resource walk of the finished image finds
// exactly the placed blocks, in order, each in the given language and at the
// very bytes the block was written to. Placed blocks must not overlap, so no
// later write can have changed a block once its entries were checked.
//
// Together they give what reading every string back would give, without a
// string per entry.
struct PlacedBlock
{
    int block = 0;
    std::uint64_t offset = 0; // from the start of the image
    std::uint64_t size = 0;
};
bool entriesReadBackAs(QByteArrayView blockBytes, std::span<const QString, 16> texts);
bool blocksFoundAsPlaced(QByteArrayView image, std::uint16_t language, const std::vector<PlacedBlock> &placed);
