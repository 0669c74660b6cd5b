// Level files alone: the input is "levels/level34" (the end-to-end fuzz_level's input, the same
// seeds; the bytes behind the header and grid, its buttons, are never read here), held in
// memory. Level::setLevelNr reads and checks it; a level it keeps is read cell by cell through
// its accessors, and must keep the ball's start inside its field. No frame is played.
#include "fuzz_support.h"
#include "game/level.h"
#include "game/levelformat.h"
#include "game/levelsource.h"
#include "game/playrules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const int kLevelNr = levelsource::kFirstPlayerLevel;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::MemoryFile file(levelsource::levelFileName(kLevelNr).c_str(), data, size);
    Level level;
    level.setLevelNr(kLevelNr);
    const int w = level.getWidth(), h = level.getHeight();
    if (w < 1 || h < 1 || (long)w * h > levelformat::kMaxCells)
        std::abort(); // a grid the accessors cannot index was kept
    int x = 0, y = 0;
    level.getBallStartPosition(&x, &y);
    if (x < 0 || y < 0 || x > w * levelformat::kCellUnits - playrules::kBallSize ||
        y > h * levelformat::kCellUnits - playrules::kBallSize)
        std::abort(); // a start outside the field was kept
    // The grid as stored, column by column, and cell by cell must agree.
    const uint8_t *cells = level.getCells();
    for (int cx = 0; cx < w; cx++)
        for (int cy = 0; cy < h; cy++)
            if (level.getBlock(cx, cy) != cells[cx * h + cy])
                std::abort();
    if (level.countDestroyable() > w * h)
        std::abort();
    return 0;
}
