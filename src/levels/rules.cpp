#include "rules.h"

#include <queue>
#include <utility>

namespace levels {

using namespace blockcode; // the game's block codes, read throughout

namespace {

std::string cellName(int x, int y) {
    return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

bool allowedCode(int code, const CheckOptions &options) {
    // The built-in set uses every code from 0 to 44 except the orange and light blue movable
    // blocks (25, 29); a player's level may use every block with a tile.
    if (options.playerLevel)
        return code >= 0 && code < kTiles;
    return code >= 0 && code <= kWallLast && code != kMovableFirst + 4 && code != kMovableFirst + 8;
}

// Only for a level whose size words were found sound: at most 20 x 16.
bool inField(const LevelFile &level, int x, int y) {
    return x >= 0 && x <= level.width && y >= 0 && y <= level.height;
}

constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Where the ball can get to, found by a flood fill over cells. A destroyable block counts as
// passable once a ball of its colour can reach it (it is then destroyed), a movable block once
// a ball of its colour can reach it from a side whose opposite cell is open (it is pushed away).
// Colour blocks are never entered, but touching one makes its colour available.
//
// The start colour is only good until the ball first changes colour, unless a colour block
// gives it back; so the fill runs first with the start colour alone, then with the colours of
// the colour blocks it touched, growing until nothing changes.
class Reach {
  public:
    explicit Reach(const LevelFile &level) : level_(level) {}

    void run() {
        const int sx = level_.startX / kCellUnits, sy = level_.startY / kCellUnits;
        if (!inField(level_, sx, sy))
            return;
        open_[sx][sy] = true;
        queue_.emplace(sx, sy);
        if (level_.startColor >= 0 && level_.startColor < kColours)
            usable_[level_.startColor] = true;
        fill();
        // From here on only colours handed out by colour blocks can be used.
        for (int c = 0; c < kColours; ++c)
            usable_[c] = touched_[c];
        bool grew = true;
        while (grew) {
            for (int x = 0; x <= level_.width; ++x)
                for (int y = 0; y <= level_.height; ++y)
                    if (open_[x][y])
                        queue_.emplace(x, y);
            grew = fill();
            for (int c = 0; c < kColours; ++c) {
                grew = grew || (touched_[c] && !usable_[c]);
                usable_[c] = touched_[c];
            }
        }
    }

    bool reached(int x, int y) const { return open_[x][y]; }
    bool colourGiven(int colour) const { return touched_[colour]; }

  private:
    // Spreads from the queued cells; true when a new cell was opened.
    bool fill() {
        bool grew = false;
        while (!queue_.empty()) {
            const auto [x, y] = queue_.front();
            queue_.pop();
            for (const auto &step : kSteps) {
                const int nx = x + step[0], ny = y + step[1];
                if (!inField(level_, nx, ny) || open_[nx][ny])
                    continue;
                if (canEnter(nx, ny, step[0], step[1])) {
                    open_[nx][ny] = true;
                    grew = true;
                    queue_.emplace(nx, ny);
                } else if (isColourBlock(level_.at(nx, ny))) {
                    touched_[blockColour(level_.at(nx, ny))] = true;
                }
            }
        }
        return grew;
    }

    bool canEnter(int x, int y, int dx, int dy) const {
        const int code = level_.at(x, y);
        if (code == kEmpty)
            return true;
        if (isDestroyable(code))
            return usable_[blockColour(code)];
        if (isMovable(code)) {
            const int tx = x + dx, ty = y + dy;
            return usable_[blockColour(code)] && inField(level_, tx, ty) &&
                   (level_.at(tx, ty) == kEmpty || open_[tx][ty]);
        }
        return false;
    }

    const LevelFile &level_;
    bool open_[kColumns][kRows] = {};
    bool usable_[kColours] = {};
    bool touched_[kColours] = {};
    std::queue<std::pair<int, int>> queue_;
};

} // namespace

std::vector<std::string> checkFileSize(size_t bytes) {
    if (bytes == 353 || bytes == 354)
        return {};
    return {"file has " + std::to_string(bytes) + " bytes, expected 353 or 354"};
}

std::vector<std::string> checkLevel(const LevelFile &level, const CheckOptions &options) {
    std::vector<std::string> problems;
    auto problem = [&](const std::string &text) { problems.push_back(text); };

    if (options.playerLevel) {
        if (level.width < 0 || level.width >= kColumns || level.height < 0 ||
            level.height >= kRows) {
            problem("size words are " + std::to_string(level.width) + ", " +
                    std::to_string(level.height) + ", expected 0 to 19, 0 to 15");
            return problems; // the grid does not fit 20 x 16
        }
    } else if (level.width != kColumns - 1 || level.height != kRows - 1) {
        problem("size words are " + std::to_string(level.width) + ", " +
                std::to_string(level.height) + ", expected 19, 15");
        return problems; // the grid cannot be read as 20 x 16
    }
    const int columns = level.width + 1, rows = level.height + 1;

    // The start: the whole ball inside the field, on empty cells only.
    const int maxX = columns * kCellUnits - kBallSize, maxY = rows * kCellUnits - kBallSize;
    bool startOk = true;
    if (level.startX < 0 || level.startX > maxX || level.startY < 0 || level.startY > maxY) {
        problem("start position (" + std::to_string(level.startX) + ", " +
                std::to_string(level.startY) + ") puts the ball outside the field");
        startOk = false;
    } else {
        for (int x = level.startX / kCellUnits; x <= (level.startX + kBallSize - 1) / kCellUnits;
             ++x)
            for (int y = level.startY / kCellUnits;
                 y <= (level.startY + kBallSize - 1) / kCellUnits; ++y)
                if (level.at(x, y) != kEmpty) {
                    problem("the ball starts on block " + std::to_string(level.at(x, y)) + " in " +
                            cellName(x, y));
                    startOk = false;
                }
    }
    const bool colourOk = level.startColor >= 0 && level.startColor < kColours;
    if (!colourOk)
        problem("start colour " + std::to_string(level.startColor) + " is not 0 to 8");
    if (level.startDirection != 1 && level.startDirection != -1)
        problem("start direction " + std::to_string(level.startDirection) + " is not +1 or -1");
    if (level.reserved1 != 0 || level.reserved2 != 0)
        problem("reserved header words are not 0");

    bool present[kColours] = {}, given[kColours] = {};
    int destroyable = 0;
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y) {
            const int code = level.at(x, y);
            if (!allowedCode(code, options))
                problem("code " + std::to_string(code) + " in " + cellName(x, y) +
                        " is not used by the built-in set");
            if (isDestroyable(code)) {
                ++destroyable;
                present[blockColour(code)] = true;
            }
            if (isColourBlock(code))
                given[blockColour(code)] = true;
        }
    if (destroyable == 0)
        problem("no destroyable block: the level would be finished at once");

    if (!options.openFrame) {
        int gaps = 0;
        std::string first;
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y) {
                const bool border = x == 0 || y == 0 || x == columns - 1 || y == rows - 1;
                const int code = level.at(x, y);
                if (border && !isWall(code) && code != kFiller) {
                    if (gaps++ == 0)
                        first = cellName(x, y);
                }
            }
        if (gaps > 0)
            problem("frame is open at " + std::to_string(gaps) + " cell(s), first at " + first);
    }

    for (int c = 0; c < kColours; ++c)
        if (present[c] && !given[c] && !(colourOk && c == level.startColor))
            problem("blocks of colour " + std::to_string(c) +
                    " need a ball of that colour, but it is neither the start colour nor given "
                    "by a colour block");

    if (!startOk || !colourOk)
        return problems; // reachability means nothing without a sound start

    Reach reach(level);
    reach.run();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const int code = level.at(x, y);
            if (isDestroyable(code) && !reach.reached(x, y))
                problem("destroyable block of colour " + std::to_string(blockColour(code)) +
                        " in " + cellName(x, y) + " cannot be reached by a ball of its colour");
        }
    return problems;
}

} // namespace levels
