// One player's play field: the level, the ball, the menus, the block animations and the
// counters of a game.
#pragma once

#include "ball.h"
#include "level.h"
#include "playscreen.h"
#include "res/tiles.h"
#include "saveformat.h"

#include <cstdint>
#include <memory>
#include <vector>

class Menu;
class Font;

// A block sliding from its cell into the next one, in screen units relative to the field.
struct blockmove {
    int blocknr;
    int cur_x, cur_y;
    int end_x, end_y;
    int xp, yp; // destination cell
    blockmove *next;
};

// A destroyed block shrinking away.
struct blockdestroy {
    int blocknr;
    int x, y;
    int state; // frames done
    blockdestroy *next;
};

// Called by the card service when a mounted card is pulled out.
void card_removed(s32 chn, s32 result);

// The screen units one cell of the field covers: square in NTSC; taller in every other mode,
// made for PAL's 528 lines (MPAL takes it too, in its 480).
namespace screencell {
constexpr int kWidth = 22;
constexpr int kHeightNtsc = 22;
constexpr int kHeightOther = 26;
} // namespace screencell

// The cell of the video mode in use, set by Board::initialize.
extern int screen_tile_width;
extern int screen_tile_height;

// Which menu is open while the game is paused (Board::showMenu); the trace prints the number.
namespace shownmenu {
constexpr int kMain = 0;
constexpr int kLoad = 1;
constexpr int kSave = 2;
} // namespace shownmenu

// How Board::startLevel starts a level: what its callers (the game, its play-test, watch how,
// the level solver) differ in.
struct StartHow {
    // The level's banner first, kBannerAtStart frames of it (the game, the play-test, watch
    // how); or play from the first frame after it, as the banner leaves the board (the solver,
    // whose routes start there).
    enum class Banner { kShown, kOver };
    // None of the buttons count as held (the title's press is long gone when play starts, and a
    // route's buttons start from none); or those held on the board's pad now press nothing
    // (a play-test, started with one of them).
    enum class Held { kNone, kPadNow };
    // A new game's lives and no blocks destroyed; or those of the game in progress (watch how
    // plays on a copy of it, its banner shows the player's lives).
    enum class Counters { kNewGame, kKept };

    Banner banner;
    Held held;
    Counters counters;
    // The level's file, taken or refused as the game reads one (the solver's level from the
    // editor or the command line); null: level NR as the game finds it.
    const std::vector<uint8_t> *file;
    // The screen the board plays in (the solver's own); null: the video mode in use, whatever
    // it is in each frame (the game's).
    const PlayScreen *screen;
};

class Board {
  public:
    enum ball_direction {
        BALL_UNKNOWN = 0,
        BALL_LEFT = 1,
        BALL_RIGHT = 2,
        BALL_UP = 3,
        BALL_DOWN = 4
    };

    using savegame = ::savegame; // saveformat.h; callers know it by the board's name

    Board();
    ~Board();
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    static void initialize();
    // The cell of the video mode in use (screen_tile_width, screen_tile_height); initialize
    // sets it too.
    static void useVideoMode();
    static Font *getFont() { return font; }
    static Font *getSmallFont() { return smallfont; }

    // Everything play goes on from at the start of a frame: copied out and back in to try
    // other moves from the same moment (the level solver searches routes this way). The open
    // menu and the pictures are not part of it.
    // Motion is all of it but the grid, for a caller that keeps the grids apart (the solver's
    // states mostly share theirs): restoreMotion leaves the board's grid as it is.
    struct Motion {
        Ball ball;
        int showLevelFinish = 0, loadNext = 0, lives = 0, pause = 0, destroyedBlocks = 0,
            showMenu = shownmenu::kMain, old_pad = 0;
        std::vector<blockmove> moving; // in list order; `next` unused
        std::vector<blockdestroy> destroyed;
    };
    struct PlayState : Motion {
        Level level;
    };
    void savePlay(PlayState &state) const;
    void restorePlay(const PlayState &state);
    void saveMotion(Motion &motion) const;
    void restoreMotion(const Motion &motion);
    // One frame as the game loop plays it, with PAD the buttons held, drawing nothing.
    void playFrame(int pad);

    void setScreenOffset(int x, int y);
    void setPad(int nr);
    void paintBlock(int x, int y, int nr);
    void paint() { animate(true); }

    // Rules and collisions.
    int getBlockAt(int x, int y);
    int crashBlockAt(int x, int y, ball_direction direction);
    void checkCollisions();

    // Block animations: each moves on by a frame and, with DRAW, is drawn.
    void paintBlockMove(bool draw = true);
    void paintBlockDestroy(bool draw = true);
    void deleteAllMovingBlocks();
    void deleteAllDestroyedBlocks();

    // Level progression and lives.
    // Starts level NR, read into LEVEL, as HOW says: a new ball, no menu open, no finish under
    // way. The one start of a level for the game, its play-test, watch how and the solver.
    void startLevel(Level &level, int nr, const StartHow &how);
    void setLevel(Level *l);
    int isLevelFinished() const;
    void checkLevelFinish();
    void loadNextLevel();
    void restartLevel();
    void restartGame();
    void useContinue();

    // In-game menu and saved games.
    void mainMenuSelect();
    void loadMenuSelect();
    void saveMenuSelect();
    // The slots of the save file, for the caller to delete; null when none were read.
    savegame *loadGame();
    void saveGame(savegame *data);

    static Font *font;
    static Font *smallfont;
    static tile_t *blocks;
    // The marked tiles and the ball colours' badges (blocks-marked.png), loaded when the colour
    // marks are first turned on; null until then, or when they cannot be loaded.
    static tile_t *markedBlocks;
    static tile_t *badges;
    static int soundOn;

    // What play has done, counted for a watcher of the board: the level solver tells what a
    // frame did by these, not by the sounds it started.
    long blocksDestroyedInPlay = 0, blocksPushedInPlay = 0;
    // A silent board starts no sound effects and no rumble: the level solver's, which may play
    // beside a game that does. (Its ball never plays an explosion to its end, whose rumble stops.)
    bool silent = false;

    Level *level;
    Ball *ball;
    Menu *mainmenu;
    Menu *loadMenu;
    Menu *saveMenu;
    int soff_x, soff_y;
    int old_pad;
    int padnr;
    int showLevelFinish;
    int loadNext;
    int lives;
    int pause;
    int destroyedBlocks;
    int showMenu;
    blockmove *movingblocks;
    blockdestroy *destroyedblocks;

    // The cell of the grid where isLevelFinished last saw a destroyable block.
    mutable int lastDestroyable = 0;

    // Hands the window the ball's badge to draw beside the picture, while a level is in play
    // (IN_PLAY) and the colour marks are off; with them on the board draws it itself.
    void showBadge(bool inPlay);

  private:
    // The screen play goes by this frame: the one handed to startLevel, else the video mode's.
    PlayScreen playScreen() const { return playsOn ? ownScreen : PlayScreen::inUse(); }
    PlayScreen ownScreen{};
    bool playsOn = false;
    // The block tiles to draw this frame: the marked ones while the colour marks are on.
    static tile_t *blockTiles();
    // The ball colours' badges, loaded the first time they are wanted.
    static tile_t *badgeTiles();
    // The frame's animations, the lives and the level changes, drawn when DRAW is set.
    void animate(bool draw);
    // Calls off a level's finish still under way (the zip to the next level): the commands
    // that restart or load start from where they say instead.
    void cancelFinish();
    // The ball's move and what it hits, with PAD the buttons held.
    void moveBall(int pad);
    void paintBanner();
    void paintPause();
    void paintStatus();
    void openSlotList(bool forSaving);
    // Reads the save file into DATA (empty when nothing was read); false only when the card
    // holds a save file that could not be read, which must then not be written over.
    bool readSaveFile(std::unique_ptr<savegame> &data);
};
