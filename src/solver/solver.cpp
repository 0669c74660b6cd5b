// A Solver's board and its level's start, and what a route does played from it.
#include "solver.h"

#include "play.h"

#include <mutex>
#include <utility>

namespace solver {

void prepare() {
    // The pictures and the controllers once: they stay loaded for the process, as the game's.
    // Besides them, the boards of two Solvers share nothing: Board's static members (the fonts
    // and tiles) are only drawn with, which a silent board never does, and the screen each plays
    // in is its own (StartHow::screen), not the video mode's.
    static std::once_flag loaded;
    std::call_once(loaded, [] { Board::initialize(); });
}

Play::Play(Subject level, const Context &how) : subject(std::move(level)), context(how) {
    board.silent = true;
    board.level = &this->level;
    // The level at the first frame after its banner, as a new game starts it.
    board.startLevel(this->level, subject.nr,
                     {StartHow::Banner::kOver, StartHow::Held::kNone, StartHow::Counters::kNewGame,
                      subject.file ? &*subject.file : nullptr, &context.screen});
    board.savePlay(start);
}

Solver::Solver(Subject level, const Context &context)
    : play_(new Play(std::move(level), context)) {}

Solver::~Solver() = default;

const Subject &Solver::subject() const {
    return play_->subject;
}

const Context &Solver::context() const {
    return play_->context;
}

StartGrid Solver::startGrid() {
    const State &s = play_->start;
    StartGrid g;
    g.width = s.level.getWidth();
    g.height = s.level.getHeight();
    g.colour = s.ball.getColor();
    g.cells.assign(s.level.getCells(), s.level.getCells() + (size_t)g.width * g.height);
    return g;
}

bool Solver::routeClears(const Route &route) {
    Board &b = play_->board;
    b.restorePlay(play_->start);
    for (size_t f = 0; f < route.size() + kFramesAfterRoute; f++) {
        playFrame(b, f < route.size() ? route[f] : 0);
        if (b.ball->isExplosion())
            return false;
        if (b.ball->isZip())
            return true;
    }
    return false;
}

} // namespace solver
