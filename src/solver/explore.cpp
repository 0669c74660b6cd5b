/*
 * Searches a level breadth first, one frame of play per round, from the start state to a clearing.
 * Each round takes every state in the current queue, plays one frame from it with each input, and
 * queues the results whose key has not been seen. States refer to their grid by its index in a
 * shared table, and a tree of parent links gives back the route. The search ends at the first
 * clearing, when the limits stop it, or when a round adds nothing new.
 */
#include "play.h"
#include "seenset.h"

#include "game/blockcode.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

namespace solver {

namespace {

// A state of play without its grid, which stands in a table of the grids seen: a level's
// grids are few, its states many.
struct Compact {
    int id;        // the node of the walk's tree
    uint32_t grid; // in the table
    Motion motion;
};

// The grids a search has seen, each once, by their hash.
class Grids {
  public:
    // The hash alone decides whether a grid is already held. The level and its hash are appended
    // together, so one index serves both.
    uint32_t add(const Level &l, uint64_t hash) {
        const auto found = index_.find(hash);
        if (found != index_.end())
            return found->second;
        levels_.push_back(l);
        hashes_.push_back(hash);
        index_.emplace(hash, (uint32_t)levels_.size() - 1);
        return (uint32_t)levels_.size() - 1;
    }
    const Level &level(uint32_t i) const { return levels_[i]; }
    uint64_t hash(uint32_t i) const { return hashes_[i]; }
    size_t bytes() const { return levels_.size() * (sizeof(Level) + 48); }

  private:
    std::deque<Level> levels_; // stays where it is as it grows
    std::vector<uint64_t> hashes_;
    std::unordered_map<uint64_t, uint32_t> index_;
};

} // namespace

Exploration Solver::explore(Limits &limits, bool skullsAsEmpty) {
    // One node per state kept: the index of the state before it, -1 at the root, and the input
    // played between them.
    struct Node {
        int parent;
        uint16_t input;
    };
    Exploration e;
    State start = play_->start;
    const int width = start.level.getWidth(), height = start.level.getHeight();
    // Done before the count, hash and first state are taken, so that all of them see the altered
    // grid.
    if (skullsAsEmpty)
        for (int x = 0; x < width; x++)
            for (int y = 0; y < height; y++)
                if (start.level.getBlock(x, y) == blockcode::kDeadly)
                    start.level.setBlock(x, y, blockcode::kEmpty);
    const size_t cells = (size_t)width * height;
    e.destroyed.assign(cells, false);
    e.fewestLeft = start.level.countDestroyable();
    // Bit n stands for colour n: a ball of colour 3 sets 1 << 3 = 8.
    e.coloursHeld = 1u << start.ball.getColor();
    if (cleared(start)) {
        e.complete = e.cleared = true;
        return e;
    }
    Grids grids;
    const uint32_t startGrid = grids.add(start.level, gridHash(start.level));
    std::vector<Node> nodes{{-1, 0}};
    std::vector<Compact> current{{0, startGrid, start}}, next;
    KeySet seen;
    seen.insert(stateKey(start, grids.hash(startGrid)));
    Board &b = play_->board;
    // Which grid the board holds, -1 when it may hold another: a frame that changes nothing in
    // it leaves it for the next restore.
    int boardGrid = -1;
    Motion after;
    while (!current.empty()) {
        next.clear();
        for (const Compact &entry : current) {
            const size_t live = nodeBytes(nodes, 3) + queueBytes(current) + queueBytes(next, 3) +
                                seen.bytes(3) + grids.bytes() + cells;
            // Charged before the frames are played; a stop here returns what was found so far
            // without marking it complete.
            if (!limits.spend(3, live))
                return e;
            // This reference must survive grids.add below, which a deque's push_back allows and a
            // vector's would not.
            const Level &from = grids.level(entry.grid);
            for (uint16_t input : kInputs) {
                if (boardGrid != (int)entry.grid)
                    *b.level = from;
                b.restoreMotion(entry.motion);
                playFrame(b, input);
                e.framesPlayed++;
                boardGrid = (int)entry.grid;
                uint32_t grid = entry.grid;
                const uint8_t *was = from.getCells(), *now = b.level->getCells();
                if (std::memcmp(was, now, cells) != 0) {
                    boardGrid = -1;
                    grid = grids.add(*b.level, gridHash(*b.level));
                    // Comes before the explosion test, so blocks destroyed in a frame that loses
                    // the life count too.
                    for (size_t i = 0; i < cells; i++)
                        if (blockcode::isDestroyable(was[i]) && now[i] == blockcode::kEmpty)
                            e.destroyed[i] = true;
                    e.fewestLeft = std::min(e.fewestLeft, b.level->countDestroyable());
                }
                // Must precede the test for a clearing: one that costs the life is only noted, and
                // its state is not followed.
                if (b.ball->isExplosion()) {
                    boardGrid = -1;
                    e.lostLives = true;
                    e.clearedLosingLife = e.clearedLosingLife || b.ball->isZip();
                    continue;
                }
                if (b.ball->isZip()) {
                    e.complete = e.cleared = true;
                    // The clearing frame has no node, so its input is passed separately.
                    e.route = pathTo(nodes, entry.id, input);
                    return e;
                }
                b.saveMotion(after);
                if (!seen.insert(stateKey(after, grids.hash(grid))))
                    continue;
                e.coloursHeld |= 1u << after.ball.getColor();
                nodes.push_back(Node{entry.id, input});
                next.push_back(Compact{(int)nodes.size() - 1, grid, after});
            }
        }
        std::swap(current, next);
    }
    // The queue ran dry: every state reached was expanded without a clearing.
    e.complete = true;
    return e;
}

} // namespace solver
