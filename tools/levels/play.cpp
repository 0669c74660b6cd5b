#include "play.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace levels {

namespace {

using Grid = std::array<uint8_t, kGridBytes>;

constexpr int kFieldWidth = kColumns * kCellUnits; // the ball's limits in level units
constexpr int kFieldHeight = kRows * kCellUnits;
using playrules::kReboundFrames;
using playrules::kTurnBack;
constexpr int kSearchBudget = 20000; // grid states the search may visit

enum Direction { kLeft, kRight, kUp, kDown };

struct Ball {
    int x, y; // top-left corner in level units
    int yDir; // +1 down, -1 up
    int redirCounter, redirValue;
    int colour;
};

int cellCode(const Grid &grid, int x, int y) {
    if (x < 0 || y < 0 || x >= kFieldWidth || y >= kFieldHeight)
        return kEmpty;
    return grid[(x / kCellUnits) * kRows + y / kCellUnits];
}

void turnVertically(Ball &ball) {
    ball.yDir = -ball.yDir;
    ball.y += kTurnBack * ball.yDir;
}

// What the ball's probe meeting the cell under (x, y) does. Returns whether the ball turns;
// sets `exploded` on a skull. A pushed block lands at once (the game slides it for a few
// frames first, the destination staying empty meanwhile).
bool crash(Grid &grid, Ball &ball, int x, int y, Direction dir, bool &exploded) {
    if (x < 0 || y < 0 || x >= kFieldWidth || y >= kFieldHeight)
        return false;
    const int cx = x / kCellUnits, cy = y / kCellUnits;
    uint8_t &cell = grid[cx * kRows + cy];
    const int code = cell;
    if (code == ball.colour + 1) {
        cell = kEmpty;
        return true;
    }
    if (code == kDeadly) {
        exploded = true;
        return false;
    }
    if (isColourBlock(code)) {
        ball.colour = blockColour(code);
        return true;
    }
    if (isMovable(code) && blockColour(code) == ball.colour) {
        const int tx = cx + (dir == kLeft ? -1 : dir == kRight ? 1 : 0);
        const int ty = cy + (dir == kUp ? -1 : dir == kDown ? 1 : 0);
        if (tx >= 0 && ty >= 0 && tx < kColumns && ty < kRows && grid[tx * kRows + ty] == kEmpty) {
            grid[tx * kRows + ty] = static_cast<uint8_t>(code);
            cell = kEmpty;
        }
    }
    return true;
}

// One frame: move with the steering (-1, 0, +1), then the sideways and vertical probes.
// Returns false when the ball explodes.
bool frame(Grid &grid, Ball &ball, int steer) {
    const int lastX = ball.x, lastY = ball.y;
    if (ball.redirCounter != 0) {
        --ball.redirCounter;
        ball.x += ball.redirValue;
    } else {
        ball.x += steer;
    }
    ball.x = std::max(0, std::min(ball.x, kFieldWidth - kBallSize));
    ball.y += ball.yDir;
    if (ball.y + kBallSize > kFieldHeight)
        turnVertically(ball);
    if (ball.y < 0)
        turnVertically(ball);

    const int x = ball.x, y = ball.y, dx = lastX - x, dy = lastY - y;
    bool exploded = false;
    if (dx != 0) {
        const Direction dir = dx > 0 ? kLeft : kRight;
        const int front = dx > 0 ? x : x + kBallSize, inner = dx > 0 ? x + 1 : x + kBallSize - 1;
        int px = front, py = y + 4;
        if (cellCode(grid, px, py) == kEmpty) {
            px = inner;
            py = cellCode(grid, inner, y + 2) != kEmpty   ? y + 2
                 : cellCode(grid, inner, y + 6) != kEmpty ? y + 6
                                                          : -1;
        }
        if (py >= 0 && crash(grid, ball, px, py, dir, exploded)) {
            ball.redirValue = dx;
            ball.redirCounter = kReboundFrames;
        }
    }
    const Direction dir = dy > 0 ? kUp : kDown;
    const int row = dy > 0 ? y : y + kBallSize;
    for (const int px : {x + 4, x + 7, x + 1}) {
        if (cellCode(grid, px, row) != kEmpty) {
            if (crash(grid, ball, px, row, dir, exploded))
                turnVertically(ball);
            break;
        }
    }
    return !exploded;
}

size_t stateIndex(const Ball &b) {
    const int rebound = b.redirCounter == 0 ? 0
                        : b.redirValue > 0  ? b.redirCounter
                                            : kReboundFrames + b.redirCounter;
    return ((((static_cast<size_t>(b.colour) * kFieldWidth + b.x) * kFieldHeight + b.y) * 2 +
             (b.yDir > 0)) *
                (2 * kReboundFrames + 1) +
            rebound);
}

constexpr size_t kStates =
    static_cast<size_t>(kColours) * kFieldWidth * kFieldHeight * 2 * (2 * kReboundFrames + 1);

int destroyableCount(const Grid &grid) {
    return static_cast<int>(
        std::count_if(grid.begin(), grid.end(), [](uint8_t code) { return isDestroyable(code); }));
}

uint64_t hashGrid(const Grid &grid) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t code : grid) {
        h ^= code;
        h *= 1099511628211ull;
    }
    return h;
}

struct Change {
    Grid grid;
    Ball ball;
    bool destroyed; // a block was destroyed (otherwise one was pushed)
};

class Search {
  public:
    Search() : seen_(kStates, 0) {}

    PlayResult run(const Level &level) {
        const Ball ball{level.startX, level.startY, level.startDirection, 0, 0, level.startColor};
        fewest_ = level.cells;
        const bool cleared = solve(level.cells, ball);
        PlayResult result;
        result.cleared = cleared;
        result.gaveUp = !cleared && visited_ > kSearchBudget;
        result.closest = level;
        result.closest.cells = fewest_;
        return result;
    }

  private:
    // Every grid change the ball can bring about from `ball` without changing the grid first,
    // by a breadth-first walk over its states with the three steering inputs each frame. Colour
    // changes are part of the walk. Stops at the first destroyed block: taking it never hurts.
    std::vector<Change> reachableChanges(const Grid &grid, const Ball &start) {
        for (size_t index : marked_)
            seen_[index] = 0;
        marked_.clear();
        std::vector<Change> changes;
        std::set<Grid> found;
        std::vector<Ball> current{start}, next;
        if (!inRange(start))
            return changes;
        mark(start);
        while (!current.empty()) {
            next.clear();
            for (const Ball &state : current) {
                for (int steer = -1; steer <= 1; ++steer) {
                    if (state.redirCounter != 0 && steer != 0)
                        continue; // steering is ignored during a rebound
                    Ball ball = state;
                    Grid after = grid;
                    if (!frame(after, ball, steer))
                        continue;
                    if (after != grid) {
                        if (found.insert(after).second) {
                            const bool destroyed = destroyableCount(after) < destroyableCount(grid);
                            changes.push_back({after, ball, destroyed});
                            if (destroyed)
                                return changes;
                        }
                    } else if (inRange(ball) && !seen_[stateIndex(ball)]) {
                        mark(ball);
                        next.push_back(ball);
                    }
                }
            }
            std::swap(current, next);
        }
        return changes;
    }

    // A turn right at an edge can leave the ball outside the range the state table covers;
    // such states are dropped (they do not arise in a well-formed level).
    static bool inRange(const Ball &b) {
        return b.x >= 0 && b.x <= kFieldWidth - kBallSize && b.y >= 0 &&
               b.y <= kFieldHeight - kBallSize;
    }

    void mark(const Ball &ball) {
        const size_t index = stateIndex(ball);
        seen_[index] = 1;
        marked_.push_back(index);
    }

    bool solve(const Grid &grid, const Ball &ball) {
        const int left = destroyableCount(grid);
        if (left < destroyableCount(fewest_))
            fewest_ = grid;
        if (left == 0)
            return true;
        if (++visited_ > kSearchBudget)
            return false;
        const std::vector<Change> changes = reachableChanges(grid, ball);
        if (!changes.empty() && changes.back().destroyed)
            return solve(changes.back().grid, changes.back().ball);

        // Only pushes are left to try. The same grid with the same reachable pushes has been
        // tried already when the key repeats.
        std::vector<uint64_t> key{hashGrid(grid)};
        for (const Change &change : changes)
            key.push_back(hashGrid(change.grid));
        std::sort(key.begin() + 1, key.end());
        if (!tried_.insert(key).second)
            return false;
        for (const Change &change : changes)
            if (solve(change.grid, change.ball))
                return true;
        return false;
    }

    std::vector<uint8_t> seen_;
    std::vector<size_t> marked_;
    std::set<std::vector<uint64_t>> tried_;
    Grid fewest_{};
    int visited_ = 0;
};

} // namespace

PlayResult playLevel(const Level &level) {
    Search search;
    return search.run(level);
}

} // namespace levels
