// One player's play field: the level, the ball, the menus, the block animations and the
// counters of a game.
#pragma once

#include "ball.h"
#include "level.h"
#include "res/tiles.h"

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

extern int screen_tile_width;
extern int screen_tile_height;

class Board {
  public:
    enum ball_direction {
        BALL_UNKNOWN = 0,
        BALL_LEFT = 1,
        BALL_RIGHT = 2,
        BALL_UP = 3,
        BALL_DOWN = 4
    };

    // Five saved games, stored big-endian as 40 bytes at the start of the save file.
    struct savegame {
        int32_t levelnr[5];
        int32_t lives[5]; // 0: free slot
    };

    Board();
    ~Board();
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    static void initialize();
    static Font *getFont() { return font; }
    static Font *getSmallFont() { return smallfont; }

    void setScreenOffset(int x, int y);
    void setPad(int nr);
    void paintBlock(int x, int y, int nr);
    void paint();

    // Rules and collisions.
    int getBlockAt(int x, int y);
    int crashBlockAt(int x, int y, ball_direction direction);
    void checkCollisions();

    // Block animations.
    void paintBlockMove();
    void paintBlockDestroy();
    void deleteAllMovingBlocks();
    void deleteAllDestroyedBlocks();

    // Level progression and lives.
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
    savegame *loadGame();
    void saveGame(savegame *data);

    static Font *font;
    static Font *smallfont;
    static tile_t *blocks;
    static int soundOn;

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

  private:
    void paintStatus();
    void openSlotList(bool forSaving);
};
