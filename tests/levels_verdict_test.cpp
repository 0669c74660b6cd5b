// The verdict on a level: whether it can be cleared, the line that says why, and the budget it
// is judged within. Each case is a small room at the top left of the field, the rest filler, so
// that the search's proofs stay quick.
#include "game/blockcode.h"
#include "levels/levelfile.h"
#include "levels/source.h"
#include "solver/verdict.h"
#include "support/hostdir.h"
#include "support/levelfile.h"
#include "wii/gamecubegraphic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using solver::Budget;
using solver::Outcome;

// A level whose play is in a room from column 1, row 1: ROWS in the sources' legend
// (tools/levels/README.md), the ball starting in the room's cell (X, Y), going down.
levels::LevelFile room(const std::vector<std::string> &rows, int x, int y, int colour = 0) {
    levels::LevelFile l;
    for (int cx = 0; cx < levels::kColumns; cx++)
        for (int cy = 0; cy < levels::kRows; cy++)
            l.set(cx, cy, blockcode::kFiller);
    for (size_t r = 0; r < rows.size(); r++)
        for (size_t c = 0; c < rows[r].size(); c++)
            l.set((int)c + 1, (int)r + 1, levels::codeForCell(rows[r][c]));
    l.startX = (x + 1) * levels::kCellUnits + 2;
    l.startY = (y + 1) * levels::kCellUnits + 2;
    l.startColor = colour;
    return l;
}

// Serves LEVEL as the player's own level NR from a fresh host folder, for the solver.
class VerdictTest : public testing::Test {
  protected:
    void serve(const levels::LevelFile &level, int nr) {
        const std::vector<uint8_t> bytes = levels::encodeLevel(level);
        dir_.write(support::levelPath(nr), std::string(bytes.begin(), bytes.end()));
        solver::prepare();
    }
    support::HostDir dir_;
};

struct Case {
    const char *name;
    levels::LevelFile level;
    Outcome outcome;
    std::vector<std::string> words; // in the line
};

// clang-format off
const Case kCases[] = {
    // Three red blocks on the floor: the ball falls on the middle one and is steered to each
    // side in turn.
    {"Solvable", room({".....",
                       ".....",
                       ".....",
                       "0.0.0"}, 2, 0),
     Outcome::kClearable, {"can be cleared", "presses", "frames", "forgiving"}},
    // The red block at column 5, row 2 sits in a box of walls.
    {"SealedBlock", room({"0..#.",
                          "...#0",
                          "...##"}, 1, 0),
     Outcome::kNotClearable, {"cannot be cleared", "column 5, row 2", "never be reached"}},
    // Dark blue: not the start colour, and no colour block gives it. The grid alone tells.
    {"MissingColour", room({"....",
                            "...1"}, 0, 0),
     Outcome::kNotClearable, {"cannot be cleared", "no ball of dark blue", "column 4, row 2"}},
    // The pink colour block is walled in: pink is never had.
    {"ColourOutOfReach", room({"....#C",
                               "....##",
                               "...2.."}, 0, 0),
     Outcome::kNotClearable, {"cannot be cleared", "no ball of pink", "column 4, row 3"}},
    // A row of skulls between the ball and the blocks: only an exploding ball gets below.
    {"OnlyALostLife", room({"....",
                            "....",
                            "XXXX",
                            "....",
                            "0..0"}, 1, 0),
     Outcome::kNotClearable, {"cannot be cleared", "every route loses a life"}},
    // Nothing to destroy.
    {"NoBlock", room({"....",
                      "...."}, 0, 0),
     Outcome::kNotClearable, {"cannot be cleared", "no destroyable block"}},
};
// clang-format on

// Each kind of answer, with the words its line must hold and the exit status of
// `quenora --check-level`.
TEST_F(VerdictTest, NamesTheOutcomeAndItsReason) {
    int nr = 100;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        serve(c.level, ++nr);
        const solver::Verdict v = solver::judgeLevel(solver::Subject::builtIn(nr));
        EXPECT_EQ(v.outcome, c.outcome) << v.line;
        EXPECT_EQ(solver::exitStatus(v.outcome), c.outcome == Outcome::kClearable      ? 0
                                                 : c.outcome == Outcome::kNotClearable ? 1
                                                                                       : 3);
        for (const std::string &word : c.words)
            EXPECT_NE(v.line.find(word), std::string::npos) << word << " not in: " << v.line;
        EXPECT_EQ(v.route.empty(), c.outcome != Outcome::kClearable);
    }
}

// A level file the game would not play is not judged as the empty level the game then plays:
// the line says why the game refuses it, whatever its grid holds.
TEST_F(VerdictTest, RefusesAFileTheGameDoesNotPlay) {
    solver::prepare();
    const support::LevelFile solvable = support::LevelFile(20, 16).set(3, 6, 1);
    support::LevelFile big = support::LevelFile(40, 32).set(3, 6, 1);
    support::LevelFile colour = solvable;
    colour.colour = 9;
    const struct {
        std::string bytes;
        const char *says;
    } cases[] = {
        {big.bytes(), "the game does not play it (bad grid size in its header (last column 39"},
        {colour.bytes(), "the game does not play it (bad ball colour (9)"},
        {"", "the game does not play it (it is empty)"},
    };
    for (const auto &c : cases) {
        const solver::Verdict v = solver::judgeLevel(
            solver::Subject::ofFile(100, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())));
        EXPECT_EQ(v.outcome, Outcome::kNotClearable) << v.line;
        EXPECT_EQ(v.line.rfind(std::string("cannot be cleared: ") + c.says, 0), 0u) << v.line;
    }
    const std::string bytes = solvable.bytes();
    EXPECT_EQ(solver::judgeLevel(
                  solver::Subject::ofFile(100, std::vector<uint8_t>(bytes.begin(), bytes.end())))
                  .outcome,
              Outcome::kClearable);
}

// The route of a clearable level clears it when played again, and its presses are counted.
TEST_F(VerdictTest, GivesARouteThatClears) {
    serve(kCases[0].level, 120);
    const solver::Verdict v = solver::judgeLevel(solver::Subject::builtIn(120));
    ASSERT_EQ(v.outcome, Outcome::kClearable) << v.line;
    EXPECT_TRUE(solver::Solver(solver::Subject::builtIn(120)).routeClears(v.route));
    EXPECT_EQ(v.presses, (int)solver::pressesOf(v.route).size());
    // More than one press: the second thread that measures the forgiveness has one to measure.
    EXPECT_GE(v.presses, 2);
    EXPECT_GE(v.forgiving, 0.0);
    EXPECT_GT(v.statesSearched, 0);
}

// Built-in levels judged whole: the route the search finds and its forgiveness, as the level
// tools' README gives them. However the searches are made quicker, they must find the same route
// and measure it the same.
TEST_F(VerdictTest, BuiltInLevelsKeepTheirFigures) {
    struct Figures {
        int level;
        const char *line;
    };
    // clang-format off
    const Figures figures[] = {
        {0,  "can be cleared: a route of 66.1 s (3968 frames) with 18 presses, 85% forgiving"},
        {6,  "can be cleared: a route of 24.6 s (1479 frames) with 15 presses, 88% forgiving"},
        {22, "can be cleared: a route of 20.2 s (1212 frames) with 16 presses, 78% forgiving"},
    };
    // clang-format on
    solver::prepare();
    for (const Figures &f : figures) {
        SCOPED_TRACE(f.level);
        const solver::Verdict v = solver::judgeLevel(solver::Subject::builtIn(f.level));
        EXPECT_EQ(v.line, f.line);
        EXPECT_TRUE(solver::Solver(solver::Subject::builtIn(f.level)).routeClears(v.route));
    }
}

// The solver plays on the NTSC screen its routes are replayed in, whatever video mode the process
// around it holds (a game shown in PAL, a tool that never started the graphics), and leaves that
// mode as it is.
TEST_F(VerdictTest, PlaysOnItsOwnScreenWhateverTheVideoMode) {
    GXRModeObj *const was = vmode;
    for (GXRModeObj *mode : {(GXRModeObj *)nullptr, &TVPal528IntDf, &TVMpal480IntDf}) {
        SCOPED_TRACE(mode ? mode->xfbHeight : 0);
        vmode = mode;
        solver::prepare();
        const solver::Verdict v = solver::judgeLevel(solver::Subject::builtIn(6));
        EXPECT_EQ(vmode, mode);
        EXPECT_EQ(v.line, "can be cleared: a route of 24.6 s (1479 frames) with 15 presses, 88% "
                          "forgiving");
    }
    vmode = was;
}

// Where there are no threads (a page's workers), a second judge measures half the forgiveness
// of the route found: the two halves together give the whole verdict's line, and a half the
// time cut short gives the route without it, saying so.
TEST_F(VerdictTest, ForgivenessInTwoHalvesGivesTheWholeVerdict) {
    solver::prepare();
    for (int nr : {0, 22}) {
        SCOPED_TRACE(nr);
        const solver::Verdict whole = solver::judgeLevel(solver::Subject::builtIn(nr));
        solver::Route handed;
        double seconds = 0;
        solver::Verdict halves =
            solver::judgeLevel(solver::Subject::builtIn(nr), solver::Context(), Budget(), {},
                               [&](const solver::Route &route, double s, size_t) {
                                   handed = route;
                                   seconds = s;
                               });
        ASSERT_EQ(halves.outcome, Outcome::kClearable);
        EXPECT_EQ(halves.line, "");
        EXPECT_EQ(handed, whole.route);
        EXPECT_GT(seconds, 0.0);
        solver::Limits limits(seconds, size_t{256} << 20);
        const std::vector<signed char> other =
            solver::Solver(solver::Subject::builtIn(nr)).forgivenessTrials(handed, limits, 1, 2);
        ASSERT_EQ(other.size(), halves.trials.size());
        // Each trial is one half's: the other half's are left unmade.
        for (size_t i = 0; i < other.size(); i++)
            EXPECT_NE(other[i] < 0, halves.trials[i] < 0) << i;
        solver::Verdict cut = halves;
        solver::finishVerdict(halves, other, solver::Limits::Stop::kNone);
        EXPECT_EQ(halves.line, whole.line);
        EXPECT_EQ(halves.forgiving, whole.forgiving);
        solver::finishVerdict(cut, std::vector<signed char>(other.size(), -1),
                              solver::Limits::Stop::kSeconds);
        EXPECT_EQ(cut.line, whole.line.substr(0, whole.line.find(',')) +
                                " (how forgiving it is was not measured: the time ran out)");
    }
}

// A budget that runs out, or a caller who stops the search, leaves the level undecided, and the
// line says which: never "cannot" without a proof.
TEST_F(VerdictTest, RunsOutOfBudgetUndecided) {
    // The sealed block needs the whole search to prove; a route needs the search too.
    struct Limit {
        const char *name;
        Budget budget;
        bool carryOn;
        const char *word;
    };
    // clang-format off
    const Limit limits[] = {
        {"time",     {0.0, size_t{512} << 20}, true,  "time ran out"},
        {"memory",   {30.0, 4096},             true,  "memory ran out"},
        {"cancel",   {30.0, size_t{512} << 20}, false, "stopped"},
    };
    // clang-format on
    int nr = 130;
    for (const Case &c : {kCases[0], kCases[1]})
        for (const Limit &limit : limits) {
            SCOPED_TRACE(std::string(c.name) + ", " + limit.name);
            serve(c.level, ++nr);
            int calls = 0;
            const solver::Verdict v =
                solver::judgeLevel(solver::Subject::builtIn(nr), solver::Context(), limit.budget,
                                   [&](const solver::Progress &p) {
                                       calls++;
                                       EXPECT_GE(p.seconds, 0.0);
                                       return limit.carryOn;
                                   });
            EXPECT_EQ(v.outcome, Outcome::kUndecided) << v.line;
            EXPECT_EQ(solver::exitStatus(v.outcome), 3);
            EXPECT_NE(v.line.find("not decided yet"), std::string::npos) << v.line;
            EXPECT_NE(v.line.find(limit.word), std::string::npos) << v.line;
            EXPECT_NE(v.line.find("states searched"), std::string::npos) << v.line;
            EXPECT_EQ(calls > 0, limit.name == std::string("cancel")) << calls;
            EXPECT_LE(v.peakBytes, limit.budget.bytes);
        }
}

// A search stopped by its memory budget stops before it holds more: with half the memory the
// whole proof took, the tables that double on the way must not carry it past the budget.
TEST_F(VerdictTest, StaysWithinItsMemory) {
    serve(kCases[1].level, 160);
    const solver::Verdict whole = solver::judgeLevel(solver::Subject::builtIn(160));
    ASSERT_EQ(whole.outcome, Outcome::kNotClearable) << whole.line;
    const Budget budget{30.0, whole.peakBytes / 2};
    const solver::Verdict v =
        solver::judgeLevel(solver::Subject::builtIn(160), solver::Context(), budget);
    EXPECT_EQ(v.outcome, Outcome::kUndecided) << v.line;
    EXPECT_NE(v.line.find("memory ran out"), std::string::npos) << v.line;
    EXPECT_LE(v.peakBytes, budget.bytes);
    EXPECT_GT(v.peakBytes, 0u);
}

// A search that runs its course reports its progress on the way.
TEST_F(VerdictTest, ReportsProgress) {
    serve(kCases[1].level, 150);
    long lastStates = -1;
    int calls = 0;
    const solver::Verdict v = solver::judgeLevel(solver::Subject::builtIn(150), solver::Context(),
                                                 Budget(), [&](const solver::Progress &p) {
                                                     EXPECT_GE(p.statesSearched, lastStates);
                                                     lastStates = p.statesSearched;
                                                     calls++;
                                                     return true;
                                                 });
    EXPECT_EQ(v.outcome, Outcome::kNotClearable) << v.line;
    EXPECT_GE(calls, 1);
    EXPECT_GE(v.statesSearched, lastStates);
}

} // namespace
