#include "play.h"
#include "seenset.h"
#include "walk.h"

#include "game/blockcode.h"

#include <algorithm>
#include <vector>

namespace solver {

namespace {

// The greedy search: from each grid change the walk finds, the next, deeper first, the first
// destroyed block taken; pushes tried one after another, each grid with its pushes once.
class Search {
  public:
    Search(Play &play, Limits &limits) : play_(play), limits_(limits) {}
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
        Walk w = walk(play_, s, limits_);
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

    Play &play_;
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

SolveResult Solver::solve() {
    Limits limits;
    return solve(limits);
}

SolveResult Solver::solve(Limits &limits) {
    Search search(*play_, limits);
    const size_t held = limits.held();
    SolveResult r = search.run(play_->start);
    limits.release(limits.held() - held); // the search's sets are gone
    return r;
}

} // namespace solver
