#include "solver.h"

#include "host/services.h"

#include "game/blockcode.h"
#include "game/board.h"
#include "game/level.h"
#include "game/playrules.h"
#include "game/watch.h"
#include "wii/gamecubegraphic.h"
#include "wii/gamecubepad.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <set>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace levels {

namespace {

static_assert(std::is_trivially_copyable<Ball>::value &&
                  std::has_unique_object_representations<Ball>::value,
              "a ball's bytes are its state");

using State = Board::PlayState;
using Motion = Board::Motion;

// The buttons a player steers with; the ball does the rest.
constexpr uint16_t kInputs[] = {0, BUTTON_LEFT, BUTTON_RIGHT};
// Frames the level is played on after a route when checking it: a shifted press may clear it
// a little later than the route did.
constexpr int kFramesAfterRoute = 300;
// Grid changes the search may try before it gives up, and ball states one walk between two
// grid changes may visit.
constexpr int kSearchBudget = 20000;
constexpr size_t kWalkBudget = 4000000;
// Ball states a player's recovery from a mistimed press may take, in the search's eyes: a
// few seconds of play around the ball.
constexpr size_t kRecoveryBudget = 200000;

// The level and the board the solver plays on: one of each per thread, so that searches on two
// threads, or beside the game's own board, do not meet.
Level &level() {
    thread_local Level l;
    return l;
}

// The file useLevelFile gave, and a count of the files given, which tells a start cached for
// one level number apart from another file's.
std::vector<uint8_t> &levelFile() {
    thread_local std::vector<uint8_t> file;
    return file;
}

unsigned &levelFileCount() {
    thread_local unsigned count = 0;
    return count;
}

Board &board() {
    thread_local std::unique_ptr<Board> b = [] {
        std::unique_ptr<Board> silent(new Board());
        silent->silent = true;
        silent->level = &level(); // a state restored brings its grid
        return silent;
    }();
    return *b;
}

// ---------------------------------------------------------------- hashing states

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 32);
}

uint64_t hashBytes(uint64_t h, const void *data, size_t size) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    uint64_t word;
    for (; size >= 8; size -= 8, p += 8) {
        std::memcpy(&word, p, 8);
        h = mix(h, word);
    }
    word = 0;
    std::memcpy(&word, p, size);
    return mix(h, word ^ size);
}

uint64_t gridHash(const Level &l) {
    return hashBytes(l.getLevelNr(), l.getCells(), (size_t)l.getWidth() * l.getHeight());
}

// The grid as it will be once the sliding blocks have landed.
uint64_t settledGridHash(const State &s) {
    Level settled = s.level;
    for (const blockmove &m : s.moving)
        settled.setBlock(m.xp, m.yp, m.blocknr);
    return gridHash(settled);
}

// Two numbers in one word, to hash them in one step.
uint64_t pair(int a, int b) {
    return (uint64_t)(uint32_t)a << 32 | (uint32_t)b;
}

// The buttons held in the frame before S, as one of 1, 2, 3 (kInputs[0], [1], [2]); 0 for any
// other buttons.
int heldCode(const Motion &s) {
    for (int i = 0; i < 3; i++)
        if (s.old_pad == kInputs[i])
            return i + 1;
    return 0;
}

// Whether a ball's bytes start with its column, and have the column drawn last frame third (as
// Ball declares them): then a state's key keeps the column's low bits apart (see stateKey).
bool ballColumnFirst() {
    static const bool first = [] {
        Ball b;
        b.setPosition(0x1234, 0x5678); // the column drawn last is the column
        int v[3];
        std::memcpy(v, &b, sizeof v);
        return v[0] == 0x1234 && v[1] == 0x5678 && v[2] == 0x1234;
    }();
    return first;
}

// Everything the frames after S depend on, GRID being gridHash(S.level). The buttons held in the
// frame before (old_pad) only tell a new press of START, which the search never makes: two states
// that differ only in them play on alike, and have one key. Other buttons held are kept in it.
//
// The key is laid out for the set of states seen (KeySet): bits 3 to 5 are the ball's column
// within its eight units, the rest a hash of all of the state but those three bits. The states
// that differ only in them, which a walk looks up one after another (a frame apart, steered
// either way), pick slots in one line of the table.
uint64_t stateKey(const Motion &s, uint64_t grid) {
    // The ball and the counters in twelve words, hashed in pairs side by side: the high and low
    // halves of the 128-bit products of each pair, each word with a constant of its own.
    static_assert(sizeof s.ball <= 8 * sizeof(uint64_t), "the ball fits in eight words");
    uint64_t w[12] = {};
    std::memcpy(w, &s.ball, sizeof s.ball);
    int x, y;
    s.ball.getPosition(&x, &y);
    if (ballColumnFirst()) {
        // The column as x / 8 (the low bits go in the key as they are), and the column drawn
        // last frame by its distance from it.
        int lastX;
        std::memcpy(&lastX, reinterpret_cast<const char *>(&s.ball) + 2 * sizeof(int),
                    sizeof lastX);
        w[0] = (w[0] & ~uint64_t{0xffffffff}) | (uint32_t)(x >> 3);
        w[1] = (w[1] & ~uint64_t{0xffffffff}) | (uint32_t)(lastX - x);
    }
    w[8] = pair(s.showLevelFinish, s.loadNext);
    w[9] = pair(s.lives, s.pause);
    w[10] = pair(s.destroyedBlocks, s.showMenu);
    w[11] = pair(heldCode(s) ? 0 : s.old_pad, (int)(s.moving.size() << 16 | s.destroyed.size()));
    static constexpr uint64_t kSeeds[12] = {
        0xa0761d6478bd642full, 0xe7037ed1a0b428dbull, 0x8ebc6af09c88c6e3ull, 0x589965cc75374cc3ull,
        0x1d8e4e27c47d124full, 0x9e3779b97f4a7c15ull, 0xbf58476d1ce4e5b9ull, 0x94d049bb133111ebull,
        0xd6e8feb86659fd93ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0x27d4eb2f165667c5ull,
    };
    uint64_t h = grid;
    for (int i = 0; i < 12; i += 2) {
        const __uint128_t p = (__uint128_t)(w[i] ^ kSeeds[i]) * (w[i + 1] ^ kSeeds[i + 1]);
        h += (uint64_t)p ^ (uint64_t)(p >> 64);
    }
    h = mix(h, grid);
    for (const blockmove &m : s.moving) {
        h = mix(h, pair(m.blocknr, m.cur_x));
        h = mix(h, pair(m.cur_y, m.end_x));
        h = mix(h, pair(m.end_y, m.xp));
        h = mix(h, (uint32_t)m.yp);
    }
    for (const blockdestroy &d : s.destroyed) {
        h = mix(h, pair(d.blocknr, d.x));
        h = mix(h, pair(d.y, d.state));
    }
    if (!ballColumnFirst())
        return h;
    return (h & ~uint64_t{0x3f}) | (uint64_t)(x & 7) << 3;
}

// A set of 64-bit keys, open addressing; 0 stands for an empty slot. The slots are read at
// random: a large table asks for huge pages, whose fewer address translations the look-ups
// would otherwise wait for.
class KeySet {
  public:
    KeySet() { slots_ = allocate(kFirstSlots); }
    // Room for about N keys from the start, without doubling on the way.
    explicit KeySet(size_t n) {
        size_t slots = kFirstSlots;
        while (slots < 2 * n + 2)
            slots *= 2;
        slots_ = allocate(slots);
    }
    ~KeySet() { release(); }
    KeySet(const KeySet &) = delete;
    KeySet &operator=(const KeySet &) = delete;

    bool insert(uint64_t k) {
        if (k == 0)
            k = 1;
        if ((used_ + 1) * 2 > size_)
            grow();
        if (!place(slots_, size_, k))
            return false;
        used_++;
        return true;
    }
    // A state by its KEY together with the buttons held before it, CODE 1 to 3 (heldCode): one
    // slot a state, the key's three lowest bits marking the codes it was seen with. Tells
    // whether the pair was new (kNewPair), and the state too (kNewState).
    enum Added { kSeen, kNewPair, kNewState };
    Added insertHeld(uint64_t key, int code) {
        const uint64_t k = key & ~uint64_t{7}, bit = uint64_t{1} << (code - 1);
        if ((used_ + 1) * 2 > size_)
            grow();
        for (size_t i = slot(k, size_);; i = (i + 1) & (size_ - 1)) {
            const uint64_t here = slots_[i];
            if (here == 0) {
                slots_[i] = k | bit;
                used_++;
                return kNewState;
            }
            if ((here & ~uint64_t{7}) == k) {
                if (here & bit)
                    return kSeen;
                slots_[i] = here | bit;
                return kNewPair;
            }
        }
    }
    size_t size() const { return used_; }
    // The bytes it holds, and while it doubles, the old and the new table together: before N
    // more inserts, the most it may hold.
    size_t bytes(size_t n = 0) const {
        const size_t now = size_ * sizeof(uint64_t);
        return (used_ + n) * 2 > size_ ? now * 3 : now;
    }
    // Brings K's first slot into the cache ahead of an insert.
    void prefetch(uint64_t k) const { __builtin_prefetch(&slots_[slot(k == 0 ? 1 : k, size_)]); }

  private:
    static constexpr size_t kFirstSlots = size_t{1} << 16;
    static constexpr size_t kHugePage = size_t{2} << 20;

    // Zeroed slots: from the heap while small; else mapped whole (zeroed by the system, and
    // given back when released), on a huge page boundary with huge pages asked for.
    uint64_t *allocate(size_t slots) {
        size_ = slots;
        const size_t bytes = slots * sizeof(uint64_t);
        if (bytes < kHugePage) {
            map_ = nullptr;
            void *p = std::aligned_alloc(64, bytes); // the eight slots of a line together
            if (!p)
                throw std::bad_alloc();
            std::memset(p, 0, bytes);
            return static_cast<uint64_t *>(p);
        }
        mapped_ = bytes + kHugePage;
        map_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map_ == MAP_FAILED) {
            map_ = nullptr;
            throw std::bad_alloc();
        }
        const uintptr_t at = ((uintptr_t)map_ + kHugePage - 1) & ~(uintptr_t)(kHugePage - 1);
#ifdef MADV_HUGEPAGE
        madvise((void *)at, bytes, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<uint64_t *>(at);
    }
    void release() {
        if (map_)
            munmap(map_, mapped_);
        else
            std::free(slots_);
    }
    // Bits 3 and up pick a key's slot, as they are (see stateKey); the three lowest do not (see
    // insertHeld).
    static size_t slot(uint64_t k, size_t size) {
        return (size_t)(k >> 3) & (size - 1);
    }
    static bool place(uint64_t *slots, size_t size, uint64_t k) {
        for (size_t i = slot(k, size);; i = (i + 1) & (size - 1)) {
            if (slots[i] == k)
                return false;
            if (slots[i] == 0) {
                slots[i] = k;
                return true;
            }
        }
    }
    void grow() {
        uint64_t *old = slots_;
        const size_t oldSize = size_;
        void *oldMap = map_;
        const size_t oldMapped = mapped_;
        slots_ = allocate(oldSize * 2);
        for (size_t i = 0; i < oldSize; i++)
            if (old[i])
                place(slots_, size_, old[i]);
        if (oldMap)
            munmap(oldMap, oldMapped);
        else
            std::free(old);
    }

    uint64_t *slots_ = nullptr;
    size_t size_ = 0;
    void *map_ = nullptr; // the mapping of a large table
    size_t mapped_ = 0;
    size_t used_ = 0;
};

// ---------------------------------------------------------------- playing frames

// What a frame did to the grid.
struct FrameEvents {
    bool destroyed = false;
    bool pushed = false;
};

// Plays a frame with INPUT held, and tells what it did by the board's counts (the board is
// silent: no sound is started for the frame, nor read to know it).
FrameEvents playFrame(Board &b, int input) {
    const long destroyed = b.blocksDestroyedInPlay, pushed = b.blocksPushedInPlay;
    b.playFrame(input);
    return FrameEvents{b.blocksDestroyedInPlay != destroyed, b.blocksPushedInPlay != pushed};
}

// The level at the first frame after its banner, as a new game starts it.
State startOf(int nr) {
    Board &b = board();
    b.startLevel(level(), nr,
                 {StartHow::Banner::kOver, StartHow::Held::kNone, StartHow::Counters::kNewGame,
                  levelFile().empty() ? nullptr : &levelFile()});
    State s;
    b.savePlay(s);
    return s;
}

bool cleared(const State &s) {
    return s.ball.isZip() != 0;
}

// ---------------------------------------------------------------- walks between changes

// Which grid change a frame made: the cells it changed and, for a push, where the block goes.
// The same block destroyed or pushed the same way gives the same signature whatever the ball
// does.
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

// A moment where the grid changed: a block destroyed or pushed.
struct Change {
    State state; // right after the frame that changed it
    Route path;  // the frames there from the walk's start
    bool destroyed;
    uint64_t signature;
};

struct Walk {
    std::vector<Change> changes;
    bool cut = false; // stopped at its budget or by the limits
    long frames = 0;
};

// Memory a state takes in a queue or a list, its sliding and shrinking blocks counted.
size_t stateBytes(const State &s) {
    return sizeof(State) + s.moving.capacity() * sizeof(blockmove) +
           s.destroyed.capacity() * sizeof(blockdestroy);
}

size_t walkBytes(const Walk &w) {
    size_t n = w.changes.capacity() * sizeof(Change);
    for (const Change &c : w.changes)
        n += stateBytes(c.state) - sizeof(State) + c.path.capacity() * sizeof(uint16_t);
    return n;
}

// The memory a queue of states holds: its slots, and the blocks of its states' lists (most
// have none; a few bytes each is the average allowed for).
// Before N more are added: the vector may move to a buffer twice as large, the old one held
// until the move is done.
template <typename Entry> size_t queueBytes(const std::vector<Entry> &q, size_t n = 0) {
    const size_t slots = q.size() + n > q.capacity() ? q.capacity() * 3 : q.capacity();
    return slots * sizeof(Entry) + q.size() * 16;
}

// The same for the nodes of a walk's tree.
template <typename Node> size_t nodeBytes(const std::vector<Node> &v, size_t n) {
    return (v.size() + n > v.capacity() ? v.capacity() * 3 : v.capacity()) * sizeof(Node);
}

// Every grid change the ball can bring about from START before the grid changes otherwise, by
// a breadth-first walk over the states of play with each of the inputs in every frame. Stops
// at the first destroyed block; a push is kept once, at its earliest frame. With a TARGET
// signature, looks for that change only and stops there.
//
// BUDGET counts the states with the buttons held before them, as if each pair were played on
// by itself; the pairs of one state play on alike, so only the first is. Played or not, the walk
// sees the same changes in the same order, and stops at the same step.
Walk walk(const State &start, Limits &limits, uint64_t target = 0, size_t budget = kWalkBudget) {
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
    Walk w;
    std::vector<Node> nodes{{-1, 0}};
    std::vector<Entry> current{{0, 0, start}}, next;
    std::deque<Level> grids{start.level}; // stays where it is as it grows
    std::vector<uint64_t> gridHashes{gridHash(start.level)};
    std::set<uint64_t> pushes;
    // A short walk (a player's recovery) mostly runs to its budget: its table is made as large
    // as the budget asks at once, not doubled on the way.
    KeySet seen(budget <= kRecoveryBudget ? budget : 0);
    const size_t gridBytes = (size_t)start.level.getWidth() * start.level.getHeight();
    const int startHeld = heldCode(start);
    seen.insertHeld(stateKey(start, gridHashes[0]), startHeld ? startHeld : 1);
    size_t pairs = 1; // the states with the buttons held before them
    Board &b = board();
    // Which of the grids the board holds, -1 when it may hold another: a frame that changes
    // nothing in it leaves it for the next restore.
    int boardGrid = -1;
    auto pathTo = [&](int id, uint16_t last) {
        Route path{last};
        for (; nodes[(size_t)id].parent >= 0; id = nodes[(size_t)id].parent)
            path.push_back(nodes[(size_t)id].input);
        std::reverse(path.begin(), path.end());
        return path;
    };
    auto play = [&](const Entry &entry, Played &p) {
        p.id = entry.id;
        p.grid = entry.grid;
        const Level &grid = grids[entry.grid];
        for (int i = 0; i < 3; i++) {
            if (boardGrid != (int)entry.grid)
                *b.level = grid;
            b.restoreMotion(entry.motion);
            p.events[i] = playFrame(b, kInputs[i]);
            w.frames++;
            p.lost[i] = b.ball->isExplosion() != 0;
            if (p.lost[i] || p.events[i].destroyed || p.events[i].pushed) {
                if (!p.lost[i])
                    b.savePlay(p.changed[i]);
                boardGrid = -1;
                continue;
            }
            b.saveMotion(p.after[i]);
            boardGrid = (int)entry.grid;
            p.afterGrid[i] = entry.grid;
            // The grid changes seldom within a walk (a block landing): look only then.
            if (!entry.motion.moving.empty() &&
                std::memcmp(b.level->getCells(), grid.getCells(), gridBytes) != 0) {
                size_t g = 0;
                while (g < grids.size() &&
                       std::memcmp(b.level->getCells(), grids[g].getCells(), gridBytes) != 0)
                    g++;
                if (g == grids.size()) {
                    grids.push_back(*b.level);
                    gridHashes.push_back(gridHash(grids.back()));
                }
                p.afterGrid[i] = (uint32_t)g;
                boardGrid = (int)g;
            }
            p.keys[i] = stateKey(p.after[i], gridHashes[p.afterGrid[i]]);
            seen.prefetch(p.keys[i]);
        }
    };
    bool repeats = false;   // some pair of the last step was new, but not its state
    size_t changeBytes = 0; // walkBytes(w), counted again as a change is kept
    // What a state's frames did, in the order of the inputs; true when the walk is over.
    auto settle = [&](Played &p) {
        for (int i = 0; i < 3; i++) {
            const uint16_t input = kInputs[i];
            if (p.lost[i])
                continue;
            if (p.events[i].destroyed || p.events[i].pushed) {
                const uint64_t sig =
                    changeSignature(grids[p.grid], p.changed[i], p.events[i].pushed);
                if (target && sig != target)
                    continue;
                if (target || p.events[i].destroyed) {
                    w.changes.assign(
                        1, Change{p.changed[i], pathTo(p.id, input), p.events[i].destroyed, sig});
                    return true;
                }
                if (pushes.insert(sig).second) {
                    w.changes.push_back(Change{p.changed[i], pathTo(p.id, input), false, sig});
                    changeBytes = walkBytes(w);
                }
                continue;
            }
            const KeySet::Added added = seen.insertHeld(p.keys[i], i + 1);
            if (added == KeySet::kSeen)
                continue;
            pairs++;
            if (added == KeySet::kNewPair) {
                repeats = true;
                continue;
            }
            nodes.push_back(Node{p.id, input});
            next.push_back(Entry{(int)nodes.size() - 1, p.afterGrid[i], p.after[i]});
        }
        return false;
    };
    // A state's frames are settled once the next state's are played: the look-ups of their keys
    // in the set of states seen, which mostly miss the cache, overlap those frames.
    Played played[2];
    while (!current.empty() && pairs < budget) {
        next.clear();
        repeats = false;
        Played *waiting = nullptr;
        for (const Entry &entry : current) {
            // What it holds, and may hold once this state's three frames are in.
            const size_t live = nodeBytes(nodes, 6) + queueBytes(current) + queueBytes(next, 6) +
                                seen.bytes(6) + changeBytes + pushes.size() * 48 +
                                grids.size() * sizeof(Level) + gridBytes;
            if (!limits.spend(3, live)) {
                if (waiting && settle(*waiting))
                    return w;
                w.cut = true;
                return w;
            }
            Played &p = waiting == &played[0] ? played[1] : played[0];
            play(entry, p);
            if (waiting && settle(*waiting))
                return w;
            waiting = &p;
        }
        if (waiting && settle(*waiting))
            return w;
        std::swap(current, next);
    }
    // A last step of repeated states only would have been played, to nothing new, within the
    // budget; past it, the walk was cut there.
    w.cut = !current.empty() || (repeats && pairs >= budget);
    return w;
}

// ---------------------------------------------------------------- the search

class Search {
  public:
    explicit Search(Limits &limits) : limits_(limits) {}
    SolveResult run(const State &start) {
        fewest_ = start.level.countDestroyable();
        fewestLevel_ = start.level;
        SolveResult r;
        r.cleared = solve(start);
        r.gaveUp = !r.cleared && gaveUp_;
        r.framesPlayed = frames_;
        if (r.cleared) {
            r.route = route_;
            return r;
        }
        r.fewestLeft = fewest_;
        for (int y = 0; y < fewestLevel_.getHeight() && r.firstLeftX < 0; y++)
            for (int x = 0; x < fewestLevel_.getWidth(); x++)
                if (blockcode::isDestroyable(fewestLevel_.getBlock(x, y))) {
                    r.firstLeftX = x;
                    r.firstLeftY = y;
                    break;
                }
        return r;
    }

  private:
    bool solve(const State &s) {
        if (cleared(s))
            return true;
        const int left = s.level.countDestroyable();
        if (left < fewest_) {
            fewest_ = left;
            fewestLevel_ = s.level;
        }
        if (limits_.stopped())
            return false;
        if (++visited_ > kSearchBudget) {
            gaveUp_ = true;
            limits_.cut();
            return false;
        }
        Walk w = walk(s, limits_);
        frames_ += w.frames;
        if (w.cut) {
            gaveUp_ = true;
            limits_.cut();
            if (limits_.stopped())
                return false;
        }
        // The walk's changes are kept while the search goes deeper.
        const size_t held = walkBytes(w);
        limits_.hold(held);
        const bool found = tryChanges(s, w);
        limits_.release(held);
        return found;
    }

    bool tryChanges(const State &s, const Walk &w) {
        // Destroying the first block the ball can reach seldom hurts: take it.
        if (!w.changes.empty() && w.changes.back().destroyed)
            return follow(w.changes.back());

        // Only pushes are left to try. The same grid, with the sliding blocks landed, and the
        // same reachable pushes have been tried already when the key repeats.
        std::vector<uint64_t> key;
        for (const Change &c : w.changes)
            key.push_back(c.signature);
        std::sort(key.begin(), key.end());
        uint64_t h = settledGridHash(s);
        for (uint64_t k : key)
            h = mix(h, k);
        const size_t before = tried_.bytes();
        const bool fresh = tried_.insert(h);
        limits_.hold(tried_.bytes() - before);
        if (!fresh)
            return false;
        for (const Change &c : w.changes)
            if (follow(c))
                return true;
        return false;
    }

    bool follow(const Change &c) {
        const size_t mark = route_.size();
        route_.insert(route_.end(), c.path.begin(), c.path.end());
        if (solve(c.state))
            return true;
        route_.resize(mark);
        return false;
    }

    Limits &limits_;
    Route route_;
    KeySet tried_;
    int fewest_ = 0;
    Level fewestLevel_;
    int visited_ = 0;
    bool gaveUp_ = false;
    long frames_ = 0;
};

} // namespace

Limits::Limits() : Limits(1e12, ~size_t{0}) {}

Limits::Limits(double seconds, size_t bytes, Report report)
    : began_(std::chrono::steady_clock::now()), bytes_(bytes), report_(std::move(report)) {
    const auto span = std::chrono::duration<double>(std::min(seconds, 1e9));
    deadline_ = began_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
    nextReport_ = began_;
}

double Limits::secondsLeft() const {
    return std::chrono::duration<double>(deadline_ - std::chrono::steady_clock::now()).count();
}

double Limits::seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
}

bool Limits::check() {
    // A frame takes a microsecond or so: look at the clock every few thousand.
    nextCheck_ = frames_ + 4096;
    const auto now = std::chrono::steady_clock::now();
    peak_ = std::max(peak_, held_);
    if (now >= deadline_)
        return halt(Stop::kSeconds);
    if (abort_ && abort_->load())
        return halt(Stop::kCancelled);
    if (report_ && now >= nextReport_) {
        nextReport_ = now + std::chrono::milliseconds(50);
        if (!report_(frames_, std::chrono::duration<double>(now - began_).count()))
            return halt(Stop::kCancelled);
    }
    return true;
}

void prepareSolver() {
    // The field's size in the TV mode and the board's cell size, as the game sets them up;
    // nothing is shown.
    vmode = &TVNtsc480IntDf;
    // The pictures and the controllers once: they stay loaded for the process, as the game's.
    static bool loaded = false;
    if (!loaded)
        Board::initialize();
    loaded = true;
    Board::useVideoMode();
}

void useLevelFile(const std::vector<uint8_t> &file) {
    levelFile() = file;
    levelFileCount()++;
}

StartGrid startGrid(int nr) {
    const State s = startOf(nr);
    StartGrid g;
    g.width = s.level.getWidth();
    g.height = s.level.getHeight();
    g.colour = s.ball.getColor();
    g.cells.assign(s.level.getCells(), s.level.getCells() + (size_t)g.width * g.height);
    return g;
}

SolveResult solveLevel(int nr) {
    Limits limits;
    return solveLevel(nr, limits);
}

SolveResult solveLevel(int nr, Limits &limits) {
    Search search(limits);
    const size_t held = limits.held();
    SolveResult r = search.run(startOf(nr));
    limits.release(limits.held() - held); // the search's sets are gone
    return r;
}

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

Exploration exploreLevel(int nr, Limits &limits, bool skullsAsEmpty) {
    struct Node {
        int parent;
        uint16_t input;
    };
    Exploration e;
    State start = startOf(nr);
    const int width = start.level.getWidth(), height = start.level.getHeight();
    if (skullsAsEmpty)
        for (int x = 0; x < width; x++)
            for (int y = 0; y < height; y++)
                if (start.level.getBlock(x, y) == blockcode::kDeadly)
                    start.level.setBlock(x, y, blockcode::kEmpty);
    const size_t cells = (size_t)width * height;
    e.destroyed.assign(cells, false);
    e.fewestLeft = start.level.countDestroyable();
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
    Board &b = board();
    // Which grid the board holds, -1 when it may hold another: a frame that changes nothing in
    // it leaves it for the next restore.
    int boardGrid = -1;
    Motion after;
    while (!current.empty()) {
        next.clear();
        for (const Compact &entry : current) {
            const size_t live = nodeBytes(nodes, 3) + queueBytes(current) + queueBytes(next, 3) +
                                seen.bytes(3) + grids.bytes() + cells;
            if (!limits.spend(3, live))
                return e;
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
                    for (size_t i = 0; i < cells; i++)
                        if (blockcode::isDestroyable(was[i]) && now[i] == blockcode::kEmpty)
                            e.destroyed[i] = true;
                    e.fewestLeft = std::min(e.fewestLeft, b.level->countDestroyable());
                }
                if (b.ball->isExplosion()) {
                    boardGrid = -1;
                    e.lostLives = true;
                    e.clearedLosingLife = e.clearedLosingLife || b.ball->isZip();
                    continue;
                }
                if (b.ball->isZip()) {
                    e.complete = e.cleared = true;
                    Route path{input};
                    for (int id = entry.id; nodes[(size_t)id].parent >= 0;
                         id = nodes[(size_t)id].parent)
                        path.push_back(nodes[(size_t)id].input);
                    std::reverse(path.begin(), path.end());
                    e.route = path;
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
    e.complete = true;
    return e;
}

bool routeClears(int nr, const Route &route) {
    thread_local int cachedNr = -1;
    thread_local unsigned cachedFile = 0;
    thread_local State start;
    if (cachedNr != nr || cachedFile != levelFileCount()) {
        start = startOf(nr);
        cachedNr = nr;
        cachedFile = levelFileCount();
    }
    Board &b = board();
    b.restorePlay(start);
    State s;
    for (size_t f = 0; f < route.size() + kFramesAfterRoute; f++) {
        playFrame(b, f < route.size() ? route[f] : 0);
        if (b.ball->isExplosion())
            return false;
        if (b.ball->isZip())
            return true;
    }
    return false;
}

std::vector<Press> pressesOf(const Route &route) {
    std::vector<Press> presses;
    for (size_t f = 0; f < route.size(); f++) {
        if (!route[f])
            continue;
        if (!presses.empty() && presses.back().buttons == route[f] &&
            presses.back().start + presses.back().length == (int)f)
            presses.back().length++;
        else
            presses.push_back(Press{(int)f, 1, route[f]});
    }
    return presses;
}

namespace {

// ROUTE with press P moved by SHIFT frames; the other presses stay where they were.
Route shifted(const Route &route, const Press &p, int shift) {
    Route r = route;
    for (int f = p.start; f < p.start + p.length; f++)
        r[(size_t)f] = 0;
    const int from = std::max(0, p.start + shift);
    const int to = p.start + shift + p.length;
    if (to > (int)r.size())
        r.resize((size_t)to, 0);
    for (int f = from; f < to; f++)
        r[(size_t)f] = p.buttons;
    return r;
}

} // namespace

namespace {

// A stretch of a route up to and including the frame of a grid change.
struct Stage {
    State start; // before frame FROM
    int from, to;
    uint64_t signature; // of the change made in frame TO
};

std::vector<Stage> stagesOf(int nr, const Route &route) {
    std::vector<Stage> stages;
    Board &b = board();
    b.restorePlay(startOf(nr));
    State before;
    b.savePlay(before);
    int from = 0;
    for (int f = 0; f < (int)route.size(); f++) {
        const Level grid = *b.level;
        const FrameEvents e = playFrame(b, route[(size_t)f]);
        if (!e.destroyed && !e.pushed)
            continue;
        State after;
        b.savePlay(after);
        stages.push_back(Stage{before, from, f, changeSignature(grid, after, e.pushed)});
        before = after;
        from = f + 1;
    }
    return stages;
}

// Plays ROUTE from stage K's start through frame LAST, or, when LAST is negative, until the
// change of stage UNTIL is made. True when every change comes as the stages say, or all that
// came did and AFTER (if given) holds the state at the end with K at the stage still to come.
bool playsLikeTheStages(const std::vector<Stage> &stages, const Route &route, size_t k, int last,
                        Limits &limits, State *after = nullptr, size_t *stage = nullptr,
                        size_t until = 0) {
    Board &b = board();
    b.restorePlay(stages[k].start);
    const int end = last >= 0 ? last : stages.back().to + kFramesAfterRoute;
    for (int f = stages[k].from; f <= end; f++) {
        if (!limits.spend(1, 0))
            return false;
        const Level grid = *b.level;
        const FrameEvents e = playFrame(b, f < (int)route.size() ? route[(size_t)f] : 0);
        if (b.ball->isExplosion())
            return false;
        if (!e.destroyed && !e.pushed)
            continue;
        State changed;
        b.savePlay(changed);
        if (changeSignature(grid, changed, e.pushed) != stages[k].signature) {
            // Another block destroyed on the way is no harm if the change the route was
            // making can still be made; another push may be, and counts as a miss.
            if (!after || e.pushed)
                return false;
            *after = changed;
            *stage = k;
            return true;
        }
        if (++k == stages.size() || (last < 0 && k > until))
            return true;
    }
    if (!after)
        return false;
    b.savePlay(*after);
    *stage = k;
    return true;
}

// Whether a player who plays ROUTE with one press moved (SHIFTED, the press now over the
// frames FIRST to LAST at the widest) can still bring about the route's next change: with the
// rest of the route as it was, or moved by the same SHIFT, or failing both, any way a walk of
// BUDGET ball states finds from where the press ends.
bool stillMakesItsChanges(const std::vector<Stage> &stages, const Route &route,
                          const Route &shifted, int shift, int first, int last, Limits &limits,
                          size_t budget = kRecoveryBudget) {
    size_t k = 0;
    while (k + 1 < stages.size() && stages[k].to < first)
        k++;
    State now;
    size_t next = 0;
    if (!playsLikeTheStages(stages, shifted, k, last, limits, &now, &next))
        return false;
    if (next == stages.size())
        return true;
    // The rest of the route, as it was and moved along with the press, up to the next change.
    Route rest = shifted;
    for (int m : {0, shift}) {
        rest.resize(std::max(shifted.size(), route.size() + std::max(m, 0)), 0);
        for (int f = last + 1; f < (int)rest.size(); f++) {
            const int from = f - m;
            rest[(size_t)f] = from >= 0 && from < (int)route.size() ? route[(size_t)from] : 0;
        }
        if (playsLikeTheStages(stages, rest, k, -1, limits, nullptr, nullptr, next))
            return true;
    }
    return !walk(now, limits, stages[next].signature, budget).changes.empty();
}

} // namespace

Forgiveness measureForgiveness(int nr, const Route &route, int maxShift) {
    Limits limits;
    return measureForgiveness(nr, route, limits, maxShift);
}

namespace {

// The shifts a press is tried with: -MAXSHIFT to MAXSHIFT frames but 0, in order.
int shiftOf(size_t j, int maxShift) {
    const int shift = (int)j - maxShift;
    return shift >= 0 ? shift + 1 : shift;
}

// Tries the presses of PRESSES moved, each trial (a press and a shift) of part PART of PARTS
// (every PARTS-th from the PART-th) taken from NEXT when the last is done: the threads that
// share NEXT finish about together, whichever trials take long. OUTCOME[trial] becomes 1 when
// the moved press is forgiven, 0 when not; it stays -1 for a trial not made before LIMITS
// stopped.
void measureTrials(const std::vector<Stage> &stages, const Route &route,
                   const std::vector<Press> &presses, std::atomic<size_t> &next, Limits &limits,
                   int maxShift, std::vector<signed char> &outcome, size_t part = 0,
                   size_t parts = 1) {
    const size_t perPress = 2 * (size_t)maxShift;
    for (size_t t; (t = part + parts * next++) < outcome.size();) {
        const Press &p = presses[t / perPress];
        const int shift = shiftOf(t % perPress, maxShift);
        const int first = std::max(0, std::min(p.start, p.start + shift));
        const int last = std::max(p.start, p.start + shift) + p.length - 1;
        const Route moved = shifted(route, p, shift);
        // One frame off: look as far as the search itself would before calling the press
        // frame-exact (a walk's first states are the shorter walk's, in the same order: the
        // longer walk alone answers both).
        const bool nextFrame = shift == -1 || shift == 1;
        const bool ok = stillMakesItsChanges(stages, route, moved, shift, first, last, limits,
                                             nextFrame ? kWalkBudget : kRecoveryBudget);
        if (limits.stopped())
            return;
        outcome[t] = ok ? 1 : 0;
    }
}

} // namespace

Forgiveness measureForgiveness(int nr, const Route &route, Limits &limits, int maxShift) {
    Forgiveness result;
    const std::vector<Stage> stages = stagesOf(nr, route);
    if (stages.empty())
        return result;
    const std::vector<Press> presses = pressesOf(route);
    const size_t perPress = 2 * (size_t)std::max(maxShift, 0);
    std::vector<signed char> outcome(presses.size() * perPress, -1);
    // The trials are made each by itself: a second thread, when the system gives one, takes its
    // share of them, the next trial not yet taken each time, on a board of its own, with half the
    // memory left. Its limits stop when these do; these are told its frames, and what stopped it.
    std::atomic<size_t> next{0};
    const size_t share = (limits.bytes() - std::min(limits.bytes(), limits.held())) / 2;
    Limits second(limits.secondsLeft(), share);
    std::atomic<bool> stop{false}, done{false};
    second.watch(&stop);
    std::thread worker;
    // A program without threads (a page built without them) stops at the first it tries.
    if (outcome.size() > 1 && hostServices().hasFeature(HostServices::Feature::Threads)) {
        try {
            // The worker plays the same level file as this thread, if it was given one.
            worker = std::thread([&, file = levelFile()] {
                if (!file.empty())
                    useLevelFile(file);
                measureTrials(stages, route, presses, next, second, maxShift, outcome);
                done = true;
            });
        } catch (const std::system_error &) {
        }
    }
    const size_t parts = worker.joinable() ? 2 : 1;
    limits.reserve(parts == 2 ? share : 0);
    measureTrials(stages, route, presses, next, limits, maxShift, outcome);
    if (parts == 2) {
        // Waiting for the other thread, the caller still hears of the progress and may stop it.
        while (!done) {
            if (limits.stopped() || !limits.poll())
                stop = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        worker.join();
        limits.reserve(0);
        limits.addPeak(second.peakBytes());
        limits.spend(second.frames(), 0);
        if (second.stopped())
            limits.stopFor(second.stop());
    }
    result = forgivenessOf(route, outcome, maxShift);
    result.complete = result.complete && !limits.stopped();
    return result;
}

std::vector<signed char> forgivenessTrials(int nr, const Route &route, Limits &limits, int part,
                                           int parts, int maxShift) {
    const std::vector<Stage> stages = stagesOf(nr, route);
    if (stages.empty())
        return {};
    const std::vector<Press> presses = pressesOf(route);
    std::vector<signed char> outcome(presses.size() * 2 * (size_t)std::max(maxShift, 0), -1);
    std::atomic<size_t> next{0};
    measureTrials(stages, route, presses, next, limits, maxShift, outcome, (size_t)part,
                  (size_t)std::max(parts, 1));
    return outcome;
}

Forgiveness forgivenessOf(const Route &route, const std::vector<signed char> &outcome,
                          int maxShift) {
    Forgiveness result;
    if (outcome.empty())
        return result; // no stages: nothing to measure
    const std::vector<Press> presses = pressesOf(route);
    const size_t perPress = 2 * (size_t)std::max(maxShift, 0);
    for (size_t i = 0; i < presses.size(); i++) {
        result.presses++;
        bool nextFrameWorks = false, nextFrameTried = true;
        for (size_t j = 0; j < perPress; j++) {
            const signed char o = outcome[i * perPress + j];
            const int shift = shiftOf(j, maxShift);
            const bool nextFrame = shift == -1 || shift == 1;
            if (o < 0) {
                result.complete = false;
                nextFrameTried = nextFrameTried && !nextFrame;
                continue;
            }
            result.trials++;
            result.cleared += o;
            nextFrameWorks = nextFrameWorks || (o && nextFrame);
        }
        if (nextFrameTried && !nextFrameWorks) {
            result.exactPresses++;
            result.exact.push_back(presses[i]);
        }
    }
    return result;
}

std::string replayScript(const Route &route, const std::string &comment) {
    std::string text = comment;
    // From the title to the first frame of play, where the route's frames start.
    text += route::leadIn();
    auto name = [](uint16_t buttons) {
        return buttons == BUTTON_LEFT ? "LEFT" : buttons == BUTTON_RIGHT ? "RIGHT" : "-";
    };
    for (size_t f = 0; f < route.size();) {
        size_t run = 1;
        while (f + run < route.size() && route[f + run] == route[f])
            run++;
        text += std::to_string(run) + " " + name(route[f]) + "\n";
        f += run;
    }
    // The zip, the next level's banner and a frame of its play.
    text += std::to_string(playrules::kZipFrames + playrules::kBannerAfterLevel + 2) + " -\n";
    return text;
}

} // namespace levels
