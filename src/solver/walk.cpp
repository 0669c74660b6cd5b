#include "walk.h"

#include "seenset.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <utility>

namespace solver {

uint64_t changeSignature(const Level &before, const State &after, bool pushed) {
    const uint8_t *a = before.getCells(), *b = after.level.getCells();
    uint64_t h = 0x5bd1e995;
    for (int i = 0; i < before.getWidth() * before.getHeight(); i++)
        if (a[i] != b[i])
            h = mix(h, (uint64_t)i << 16 | a[i] << 8 | b[i]);
    if (pushed && !after.moving.empty())
        h = mix(h, (uint64_t)(after.moving.back().xp << 16 | after.moving.back().yp));
    return h;
}

size_t walkBytes(const Walk &w) {
    size_t n = w.changes.capacity() * sizeof(Change);
    for (const Change &c : w.changes)
        n += stateBytes(c.state) - sizeof(State) + c.path.capacity() * sizeof(uint16_t);
    return n;
}

namespace {

// One walk: its tree of states, the step it plays (CURRENT) and the next, the few grids it
// meets, and the states seen.
class Walker {
  public:
    Walker(Play &play, const State &start, Limits &limits, uint64_t target, size_t budget)
        : board_(play.board), limits_(limits), target_(target),
          budget_(budget), current_{{0, 0, start}}, grids_{start.level}, gridHashes_{gridHash(
                                                                             start.level)},
          // A short walk (a player's recovery) mostly runs to its budget: its table is made as
          // large as the budget asks at once, not doubled on the way.
          seen_(budget <= kRecoveryBudget ? budget : 0),
          gridBytes_((size_t)start.level.getWidth() * start.level.getHeight()) {
        const int startHeld = heldCode(start);
        seen_.insertHeld(stateKey(start, gridHashes_[0]), startHeld ? startHeld : 1);
    }

    // Steps until a change ends the walk, nothing new is left, or the budget or the limits run
    // out.
    Walk run() {
        while (!current_.empty() && pairs_ < budget_) {
            if (step())
                return std::move(w_);
            std::swap(current_, next_);
        }
        // A last step of repeated states only would have been played, to nothing new, within the
        // budget; past it, the walk was cut there.
        w_.cut = !current_.empty() || (repeats_ && pairs_ >= budget_);
        return std::move(w_);
    }

  private:
    struct Node {
        int parent;
        uint16_t input;
    };
    // A state to play on: its node, and its grid among the walk's few (the start's, and those
    // a block sliding at the start lands into).
    struct Entry {
        int id;
        uint32_t grid;
        Motion motion;
    };
    // A state's three frames, played: what they did, and the keys of the states they led to.
    struct Played {
        int id;
        uint32_t grid;
        FrameEvents events[3];
        bool lost[3];
        uint64_t keys[3];
        uint32_t afterGrid[3];
        Motion after[3];
        State changed[3]; // the whole state after a frame that changed the grid
    };

    // Plays the states of the current step, into the next; true when the walk is over. A
    // state's frames are settled once the next state's are played: the look-ups of their keys
    // in the set of states seen, which mostly miss the cache, overlap those frames.
    bool step() {
        next_.clear();
        repeats_ = false;
        Played *waiting = nullptr;
        for (const Entry &entry : current_) {
            if (!limits_.spend(3, liveBytes())) {
                if (waiting && settle(*waiting))
                    return true;
                w_.cut = true;
                return true;
            }
            Played &p = waiting == &played_[0] ? played_[1] : played_[0];
            play(entry, p);
            if (waiting && settle(*waiting))
                return true;
            waiting = &p;
        }
        return waiting && settle(*waiting);
    }

    // What the walk holds, and may hold once a state's three frames are in.
    size_t liveBytes() const {
        return nodeBytes(nodes_, 6) + queueBytes(current_) + queueBytes(next_, 6) + seen_.bytes(6) +
               changeBytes_ + pushes_.size() * 48 + grids_.size() * sizeof(Level) + gridBytes_;
    }

    // ENTRY's three frames, one with each input, into P.
    void play(const Entry &entry, Played &p) {
        p.id = entry.id;
        p.grid = entry.grid;
        const Level &grid = grids_[entry.grid];
        for (int i = 0; i < 3; i++) {
            if (boardGrid_ != (int)entry.grid)
                *board_.level = grid;
            board_.restoreMotion(entry.motion);
            p.events[i] = playFrame(board_, kInputs[i]);
            w_.frames++;
            p.lost[i] = board_.ball->isExplosion() != 0;
            if (p.lost[i] || p.events[i].destroyed || p.events[i].pushed) {
                if (!p.lost[i])
                    board_.savePlay(p.changed[i]);
                boardGrid_ = -1;
                continue;
            }
            board_.saveMotion(p.after[i]);
            boardGrid_ = (int)entry.grid;
            p.afterGrid[i] = entry.grid;
            // The grid changes seldom within a walk (a block landing): look only then.
            if (!entry.motion.moving.empty() &&
                std::memcmp(board_.level->getCells(), grid.getCells(), gridBytes_) != 0)
                p.afterGrid[i] = landedGrid();
            p.keys[i] = stateKey(p.after[i], gridHashes_[p.afterGrid[i]]);
            seen_.prefetch(p.keys[i]);
        }
    }

    // The board's grid, where a block landed, among the walk's grids (added when new).
    uint32_t landedGrid() {
        size_t g = 0;
        while (g < grids_.size() &&
               std::memcmp(board_.level->getCells(), grids_[g].getCells(), gridBytes_) != 0)
            g++;
        if (g == grids_.size()) {
            grids_.push_back(*board_.level);
            gridHashes_.push_back(gridHash(grids_.back()));
        }
        boardGrid_ = (int)g;
        return (uint32_t)g;
    }

    // What a state's frames did, in the order of the inputs; true when the walk is over.
    bool settle(Played &p) {
        for (int i = 0; i < 3; i++) {
            if (p.lost[i])
                continue;
            if (p.events[i].destroyed || p.events[i].pushed) {
                if (keepChange(p, i))
                    return true;
                continue;
            }
            const KeySet::Added added = seen_.insertHeld(p.keys[i], i + 1);
            if (added == KeySet::kSeen)
                continue;
            pairs_++;
            if (added == KeySet::kNewPair) {
                repeats_ = true;
                continue;
            }
            nodes_.push_back(Node{p.id, kInputs[i]});
            next_.push_back(Entry{(int)nodes_.size() - 1, p.afterGrid[i], p.after[i]});
        }
        return false;
    }

    // The grid change of P's frame I: the one change the walk ends at (a target's, a block
    // destroyed), or a push kept once. True when the walk is over.
    bool keepChange(Played &p, int i) {
        const uint16_t input = kInputs[i];
        const uint64_t sig = changeSignature(grids_[p.grid], p.changed[i], p.events[i].pushed);
        if (target_ && sig != target_)
            return false;
        if (target_ || p.events[i].destroyed) {
            w_.changes.assign(
                1, Change{p.changed[i], pathTo(nodes_, p.id, input), p.events[i].destroyed, sig});
            return true;
        }
        if (pushes_.insert(sig).second) {
            w_.changes.push_back(Change{p.changed[i], pathTo(nodes_, p.id, input), false, sig});
            changeBytes_ = walkBytes(w_);
        }
        return false;
    }

    Board &board_;
    Limits &limits_;
    const uint64_t target_;
    const size_t budget_;
    Walk w_;
    std::vector<Node> nodes_{{-1, 0}};
    std::vector<Entry> current_, next_;
    std::deque<Level> grids_; // stays where it is as it grows
    std::vector<uint64_t> gridHashes_;
    std::set<uint64_t> pushes_;
    KeySet seen_;
    const size_t gridBytes_;
    size_t pairs_ = 1; // the states with the buttons held before them
    // Which of the grids the board holds, -1 when it may hold another: a frame that changes
    // nothing in it leaves it for the next restore.
    int boardGrid_ = -1;
    bool repeats_ = false;   // some pair of the last step was new, but not its state
    size_t changeBytes_ = 0; // walkBytes(w_), counted again as a change is kept
    Played played_[2];
};

} // namespace

Walk walk(Play &play, const State &start, Limits &limits, uint64_t target, size_t budget) {
    return Walker(play, start, limits, target, budget).run();
}

} // namespace solver
