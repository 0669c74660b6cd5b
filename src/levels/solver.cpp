#include "solver.h"

#include "audio/audio.h"
#include "game/blockcode.h"
#include "game/board.h"
#include "game/level.h"
#include "game/playrules.h"
#include "wii/gamecubegraphic.h"
#include "wii/gamecubepad.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <type_traits>
#include <utility>

namespace levels {

namespace {

static_assert(std::is_trivially_copyable<Ball>::value &&
                  std::has_unique_object_representations<Ball>::value,
              "a ball's bytes are its state");

using State = Board::PlayState;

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

Level &level() {
    static Level l;
    return l;
}

Board &board() {
    static Board *b = new Board(); // kept to the end of the process, like the game's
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

uint64_t movesHash(uint64_t h, const State &s) {
    for (const blockmove &m : s.moving)
        for (int v : {m.blocknr, m.cur_x, m.cur_y, m.end_x, m.end_y, m.xp, m.yp})
            h = mix(h, (uint64_t)(uint32_t)v);
    return h;
}

// Everything the frames after S depend on. GRID is gridHash(S.level).
uint64_t stateKey(const State &s, uint64_t grid) {
    uint64_t h = hashBytes(grid, &s.ball, sizeof s.ball);
    for (int v : {s.showLevelFinish, s.loadNext, s.lives, s.pause, s.destroyedBlocks, s.showMenu,
                  s.old_pad})
        h = mix(h, (uint64_t)(uint32_t)v);
    h = movesHash(h, s);
    for (const blockdestroy &d : s.destroyed)
        for (int v : {d.blocknr, d.x, d.y, d.state})
            h = mix(h, (uint64_t)(uint32_t)v);
    return h;
}

// A set of 64-bit keys, open addressing; 0 stands for an empty slot.
class KeySet {
  public:
    KeySet() : slots_(1 << 16, 0) {}
    bool insert(uint64_t k) {
        if (k == 0)
            k = 1;
        if ((used_ + 1) * 2 > slots_.size())
            grow();
        if (!place(slots_, k))
            return false;
        used_++;
        return true;
    }
    size_t size() const { return used_; }

  private:
    static bool place(std::vector<uint64_t> &slots, uint64_t k) {
        size_t mask = slots.size() - 1;
        for (size_t i = (size_t)(k * 0x9e3779b97f4a7c15ull) >> 20 & mask;; i = (i + 1) & mask) {
            if (slots[i] == k)
                return false;
            if (slots[i] == 0) {
                slots[i] = k;
                return true;
            }
        }
    }
    void grow() {
        std::vector<uint64_t> bigger(slots_.size() * 2, 0);
        for (uint64_t k : slots_)
            if (k)
                place(bigger, k);
        slots_.swap(bigger);
    }
    std::vector<uint64_t> slots_;
    size_t used_ = 0;
};

// ---------------------------------------------------------------- playing frames

// What a frame did, told by the sounds it started.
struct FrameEvents {
    bool destroyed = false;
    bool pushed = false;
};

FrameEvents takeEvents() {
    FrameEvents e;
    for (const play_t *p = played_effects; p; p = p->next) {
        e.destroyed = e.destroyed || p->effect == &blockdestroy_effect;
        e.pushed = e.pushed || p->effect == &blockmove_effect;
    }
    stopEffects();
    return e;
}

// The level at the first frame after its banner, as a new game starts it.
State startOf(int nr) {
    Board &b = board();
    Level &l = level();
    *b.ball = Ball();
    l.setLevelNr(nr);
    b.setLevel(&l);
    b.showLevelFinish = 0;
    b.loadNext = 0;
    b.lives = playrules::kNewGameLives;
    b.pause = 0;
    b.destroyedBlocks = 0;
    b.showMenu = shownmenu::kMain;
    b.old_pad = 0;
    State s;
    b.savePlay(s);
    return s;
}

bool lostLife(const State &s) {
    return s.ball.isExplosion() != 0;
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
    bool cut = false; // stopped at its budget
    long frames = 0;
};

// Every grid change the ball can bring about from START before the grid changes otherwise, by
// a breadth-first walk over the states of play with each of the inputs in every frame. Stops
// at the first destroyed block; a push is kept once, at its earliest frame. With a TARGET
// signature, looks for that change only and stops there.
Walk walk(const State &start, uint64_t target = 0, size_t budget = kWalkBudget) {
    struct Node {
        int parent;
        uint16_t input;
    };
    Walk w;
    std::vector<Node> nodes{{-1, 0}};
    std::vector<std::pair<int, State>> current{{0, start}}, next;
    std::set<uint64_t> pushes;
    KeySet seen;
    const uint64_t startGrid = gridHash(start.level);
    const size_t gridBytes = (size_t)start.level.getWidth() * start.level.getHeight();
    seen.insert(stateKey(start, startGrid));
    Level lastGrid = start.level;
    uint64_t lastGridHash = startGrid;
    Board &b = board();
    State after;
    auto pathTo = [&](int id, uint16_t last) {
        Route path{last};
        for (; nodes[(size_t)id].parent >= 0; id = nodes[(size_t)id].parent)
            path.push_back(nodes[(size_t)id].input);
        std::reverse(path.begin(), path.end());
        return path;
    };
    while (!current.empty() && nodes.size() < budget) {
        next.clear();
        for (const auto &entry : current) {
            for (uint16_t input : kInputs) {
                b.restorePlay(entry.second);
                b.playFrame(input);
                const FrameEvents events = takeEvents();
                b.savePlay(after);
                w.frames++;
                if (lostLife(after))
                    continue;
                if (events.destroyed || events.pushed) {
                    const uint64_t sig = changeSignature(entry.second.level, after, events.pushed);
                    if (target && sig != target)
                        continue;
                    if (target || events.destroyed) {
                        w.changes.assign(
                            1, Change{after, pathTo(entry.first, input), events.destroyed, sig});
                        return w;
                    }
                    if (pushes.insert(sig).second)
                        w.changes.push_back(Change{after, pathTo(entry.first, input), false, sig});
                    continue;
                }
                // The grid changes seldom within a walk (a block landing): hash it only then.
                if (std::memcmp(after.level.getCells(), lastGrid.getCells(), gridBytes) != 0) {
                    lastGrid = after.level;
                    lastGridHash = gridHash(lastGrid);
                }
                if (!seen.insert(stateKey(after, lastGridHash)))
                    continue;
                nodes.push_back(Node{entry.first, input});
                next.emplace_back((int)nodes.size() - 1, after);
            }
        }
        std::swap(current, next);
    }
    w.cut = !current.empty();
    return w;
}

// ---------------------------------------------------------------- the search

class Search {
  public:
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
        if (++visited_ > kSearchBudget) {
            gaveUp_ = true;
            return false;
        }
        Walk w = walk(s);
        frames_ += w.frames;
        gaveUp_ = gaveUp_ || w.cut;
        // Destroying the first block the ball can reach never hurts: take it.
        if (!w.changes.empty() && w.changes.back().destroyed)
            return follow(w.changes.back());

        // Only pushes are left to try. The same grid, with the sliding blocks landed, and the
        // same reachable pushes have been tried already when the key repeats.
        std::vector<uint64_t> key{settledGridHash(s)};
        for (const Change &c : w.changes)
            key.push_back(c.signature);
        std::sort(key.begin() + 1, key.end());
        if (!tried_.insert(key).second)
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

    Route route_;
    std::set<std::vector<uint64_t>> tried_;
    int fewest_ = 0;
    Level fewestLevel_;
    int visited_ = 0;
    bool gaveUp_ = false;
    long frames_ = 0;
};

} // namespace

void prepareSolver() {
    // The field's size in the TV mode and the board's cell size, as the game sets them up;
    // nothing is shown.
    vmode = &TVNtsc480IntDf;
    Board::initialize();
}

SolveResult solveLevel(int nr) {
    Search search;
    return search.run(startOf(nr));
}

bool routeClears(int nr, const Route &route) {
    static int cachedNr = -1;
    static State start;
    if (cachedNr != nr) {
        start = startOf(nr);
        cachedNr = nr;
    }
    Board &b = board();
    b.restorePlay(start);
    State s;
    for (size_t f = 0; f < route.size() + kFramesAfterRoute; f++) {
        b.playFrame(f < route.size() ? route[f] : 0);
        stopEffects();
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
        b.playFrame(route[(size_t)f]);
        const FrameEvents e = takeEvents();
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
                        State *after = nullptr, size_t *stage = nullptr, size_t until = 0) {
    Board &b = board();
    b.restorePlay(stages[k].start);
    const int end = last >= 0 ? last : stages.back().to + kFramesAfterRoute;
    for (int f = stages[k].from; f <= end; f++) {
        const Level grid = *b.level;
        b.playFrame(f < (int)route.size() ? route[(size_t)f] : 0);
        const FrameEvents e = takeEvents();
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
                          const Route &shifted, int shift, int first, int last,
                          size_t budget = kRecoveryBudget) {
    size_t k = 0;
    while (k + 1 < stages.size() && stages[k].to < first)
        k++;
    State now;
    size_t next = 0;
    if (!playsLikeTheStages(stages, shifted, k, last, &now, &next))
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
        if (playsLikeTheStages(stages, rest, k, -1, nullptr, nullptr, next))
            return true;
    }
    return !walk(now, stages[next].signature, budget).changes.empty();
}

} // namespace

Forgiveness measureForgiveness(int nr, const Route &route, int maxShift) {
    Forgiveness result;
    const std::vector<Stage> stages = stagesOf(nr, route);
    if (stages.empty())
        return result;
    for (const Press &p : pressesOf(route)) {
        result.presses++;
        bool nextFrameWorks = false;
        for (int shift = -maxShift; shift <= maxShift; shift++) {
            if (shift == 0)
                continue;
            const int first = std::max(0, std::min(p.start, p.start + shift));
            const int last = std::max(p.start, p.start + shift) + p.length - 1;
            const Route moved = shifted(route, p, shift);
            bool ok = stillMakesItsChanges(stages, route, moved, shift, first, last);
            // One frame off and no way back in a short walk: look as far as the search itself
            // would before calling the press frame-exact.
            if (!ok && (shift == -1 || shift == 1))
                ok = stillMakesItsChanges(stages, route, moved, shift, first, last, kWalkBudget);
            result.trials++;
            result.cleared += ok ? 1 : 0;
            if (ok && (shift == -1 || shift == 1))
                nextFrameWorks = true;
        }
        if (!nextFrameWorks) {
            result.exactPresses++;
            result.exact.push_back(p);
        }
    }
    return result;
}

std::string replayScript(const Route &route, const std::string &comment) {
    std::string text = comment;
    // Frames 1 and 2 show the title, "1 Player" is chosen on frame 3, the banner follows.
    text += "2 -\n1 A\n" + std::to_string(playrules::kBannerAtStart - 1) + " -\n";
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
