// The board record, its resources and the drawing of each frame.
#include "board.h"
#include "blockcode.h"
#include "playrules.h"

#include "audio/audio.h"
#include "host/services.h"
#include "menu.h"
#include "res/font.h"
#include "wii/console.h"
#include "wii/gamecubegraphic.h"
#include "wii/gamecubepad.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

Font *Board::font = nullptr;
Font *Board::smallfont = nullptr;
tile_t *Board::blocks = nullptr;
tile_t *Board::markedBlocks = nullptr;
tile_t *Board::badges = nullptr;
int Board::soundOn = -1;

// The size in pixels of one level cell, shared by the board's and the ball's drawing; NTSC values
// hold until useVideoMode sets them.
int screen_tile_width = screencell::kWidth;
int screen_tile_height = screencell::kHeightNtsc;

PlayScreen PlayScreen::ntsc() {
    return PlayScreen{screencell::kWidth, screencell::kHeightNtsc, TVNtsc480IntDf.fbWidth,
                      TVNtsc480IntDf.xfbHeight};
}

// Reads vmode, so a video mode must have been chosen before this is called.
PlayScreen PlayScreen::inUse() {
    return PlayScreen{screen_tile_width, screen_tile_height, vmode->fbWidth, vmode->xfbHeight};
}

// The menus start as null: animate builds the main menu on its first call, and the code that uses
// the menus checks for null. A level has to be in place before animate draws a banner or plays a
// frame.
Board::Board()
    : level(nullptr), ball(new Ball()), mainmenu(nullptr), loadMenu(nullptr), saveMenu(nullptr),
      soff_x(0), soff_y(0), old_pad(0), padnr(0), showLevelFinish(playrules::kBannerAtStart),
      loadNext(0), lives(playrules::kNewGameLives), pause(0), destroyedBlocks(0),
      showMenu(shownmenu::kMain), movingblocks(nullptr), destroyedblocks(nullptr) {
    ball->setScreenOffset(0, 0);
}

Board::~Board() {
    delete mainmenu;
    delete loadMenu;
    delete saveMenu;
    deleteAllMovingBlocks();
    deleteAllDestroyedBlocks();
    delete ball;
}

void Board::initialize() {
    initializeController();
    Ball::initialize();
    blocks = load_tiles("resources/blocks.png", blockcode::kTiles, 16, 16, 0, 0);
    font = new Font("resources/beastwars.png", 64, 48, rgb_color_t{255, 255, 255, 128}, 0);
    smallfont = new Font("resources/helmet.png", 48, 32, rgb_color_t{255, 255, 255, 128}, 1);
    useVideoMode();
}

// Only the cell height depends on the television mode. The sizes are globals read at each draw, so
// this has to run again after a change of mode.
void Board::useVideoMode() {
    screen_tile_height =
        VIDEO_GetCurrentTvMode() == VI_NTSC ? screencell::kHeightNtsc : screencell::kHeightOther;
    screen_tile_width = screencell::kWidth;
}

// The ball and the menus hold places of their own, so the new offset is passed on to them. A main
// menu built later takes its place from soff_x and soff_y in animate.
void Board::setScreenOffset(int x, int y) {
    soff_x = x;
    soff_y = y;
    ball->setScreenOffset(x, y);
    for (Menu *m : {mainmenu, loadMenu, saveMenu})
        if (m)
            m->setPosition(x + 10, y + 30);
}

void Board::setPad(int nr) {
    padnr = nr;
    ball->setPad(nr);
}

tile_t *Board::blockTiles() {
    if (!hostServices().hasFeature(HostServices::Feature::ColourMarks))
        return blocks;
    // Loaded once, the first time the marks are on; a run that never turns them on reads and
    // does exactly what it always did.
    static bool loaded = false;
    if (!loaded) {
        // Set before loading, so a picture that fails to load is not tried again for every cell of
        // every frame.
        loaded = true;
        markedBlocks = load_tiles("resources/blocks-marked.png", blockcode::kTiles, 16, 16, 0, 0);
    }
    // Loads the badges along with the marked blocks, since paintStatus uses the badges pointer
    // without loading it.
    badgeTiles();
    return markedBlocks ? markedBlocks : blocks;
}

tile_t *Board::badgeTiles() {
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        // The same picture as the marked blocks, cut into larger cells. Colour 0 has cell 15 and
        // colour 8 has cell 23, the last of the 24 loaded.
        badges = load_tiles("resources/blocks-marked.png", blockcode::kBadgeCells,
                            blockcode::kBadgeSize, blockcode::kBadgeSize, 0, 0);
    }
    return badges;
}

// Gives the host the badge of the ball's colour, or null when none is to show. With the colour
// marks on it passes null, as paintStatus then draws the badge itself. badgeTiles is asked last,
// so the picture is loaded only once every other condition holds.
void Board::showBadge(bool inPlay) {
    const int colour = ball->getColor();
    // A headless run (no window) never asks, and so never loads the badges.
    if (!inPlay || hostServices().hasFeature(HostServices::Feature::ColourMarks) || colour < 0 ||
        colour >= blockcode::kColours || !hostServices().hasFeature(HostServices::Feature::Badge) ||
        !badgeTiles()) {
        game_showBadge(nullptr, 0, 0, 0, 0);
        return;
    }
    // The same place and size as the badge in paintStatus.
    game_showBadge(&badges[blockcode::kBadgeFirst + colour], 10, soff_y + 120,
                   2 * screen_tile_width, 2 * screen_tile_height);
}

void Board::paintBlock(int x, int y, int nr) {
    tile_t *tiles = blockTiles();
    // Codes above the last tile (walls in a player's own level) show as black.
    if (!tiles || nr < 0 || nr >= blockcode::kTiles)
        return;
    put_image_textured(x * screen_tile_width + soff_x, y * screen_tile_height + soff_y, &tiles[nr],
                       4, screen_tile_width, screen_tile_height, 0);
}

void Board::paintStatus() {
    char text[256];
    std::snprintf(text, sizeof text, "Lives: %d", lives);
    smallfont->print(10, soff_y + 60, text);
    std::snprintf(text, sizeof text, "Destroyed Blocks %d", destroyedBlocks);
    smallfont->print(10, soff_y + 90, text);
    // With the colour marks, the ball's colour and mark large below the lines, two cells wide.
    const int colour = ball->getColor();
    // blockTiles returns the marked set only with the marks on and their picture loaded, so this
    // comparison tests both at once.
    if (blockTiles() == markedBlocks && badges && colour >= 0 && colour < blockcode::kColours)
        put_image_textured(10, soff_y + 120, &badges[blockcode::kBadgeFirst + colour], 4,
                           2 * screen_tile_width, 2 * screen_tile_height, 1);
}

void Board::paintBanner() {
    char text[256];
    // The counter runs down, so "Level complete" comes first and the level's number after it.
    // animate has loaded the next level by then, so the number is already the new one.
    if (showLevelFinish > playrules::kLevelCompleteShown) {
        font->print(soff_x, soff_y + 100, "Level complete");
        return;
    }
    std::snprintf(text, sizeof text, "Level %d", level->getLevelNr());
    font->print(soff_x + 70, soff_y + 100, text);
    std::snprintf(text, sizeof text, "Lives %d", lives);
    smallfont->print(soff_x + 95, soff_y + 130, text);
    std::snprintf(text, sizeof text, "Destroyed Blocks %d", destroyedBlocks);
    smallfont->print(soff_x + 95, soff_y + 154, text);
}

void Board::paintPause() {
    char text[256];
    // Any value besides kMain and kLoad stands for the save menu. The chosen menu may not have
    // been built yet, hence the check before painting.
    Menu *open = showMenu == shownmenu::kMain   ? mainmenu
                 : showMenu == shownmenu::kLoad ? loadMenu
                                                : saveMenu;
    if (open)
        open->paint();
    std::snprintf(text, sizeof text, "Lives: %d", lives);
    smallfont->print(soff_x, soff_y, text);
    std::snprintf(text, sizeof text, "Destroyed Blocks %d", destroyedBlocks);
    smallfont->print(soff_x + 100, soff_y, text);
}

// Advances the board by one frame, drawing it if DRAW is set. A banner comes before a pause and a
// pause before play, and each of the first two returns early, so the ball and the blocks stand
// still meanwhile. Counters, lives and level changes run the same way without drawing, which is
// what lets playFrame use it.
void Board::animate(bool draw) {
    if (!mainmenu) {
        mainmenu = new Menu(font, smallfont);
        mainmenu->setPad(padnr);
        for (const char *item : {"Continue", "Restart Level", "Restart Game", "Switch Music",
                                 "Select Player", "Load Game", "Save Game"})
            mainmenu->addItem(item);
        mainmenu->setPosition(soff_x + 10, soff_y + 30);
    }

    if (showLevelFinish) {
        if (draw)
            paintBanner();
        // One count a call: a banner set to n holds the play for n calls, and a pause begins to
        // show only after it.
        showLevelFinish--;
        return;
    }

    if (pause) {
        if (draw)
            paintPause();
        return;
    }

    if (draw)
        for (int y = 0; y < level->getHeight(); y++)
            for (int x = 0; x < level->getWidth(); x++)
                paintBlock(x, y, level->getBlock(x, y));

    // A life is lost when the explosion has just ended; the next level follows the zip.
    if (ball->paint(draw)) {
        // Losing the last life leads to useContinue, any earlier one to restartLevel: from 2 lives
        // the level restarts with 1, from 1 the count reaches 0.
        lives--;
        if (lives <= 0)
            useContinue();
        else
            restartLevel();
    }
    // Comes after ball->paint, which may have ended the zip in this same call, so the next level
    // loads without a frame's delay.
    if (!ball->isZip() && loadNext) {
        if (!silent)
            playApplause();
        loadNextLevel();
        // Set after loadNextLevel, so these values stand whatever the loading left in them. The
        // banner itself starts with the next call.
        showLevelFinish = playrules::kBannerAfterLevel;
        loadNext = 0;
    }

    if (draw)
        paintStatus();
    paintBlockMove(draw);
    paintBlockDestroy(draw);
}

// Plays one frame without a picture: the ball moves first, then animate advances everything, then
// the finish is checked. The ball stays put during a banner or a pause, but animate still has to
// be called, or the banner would never count down.
void Board::playFrame(int pad) {
    if (!showLevelFinish && !pause)
        moveBall(pad);
    animate(false);
    checkLevelFinish();
}

// Copies the level itself, not the pointer, so play that goes on does not change the record.
void Board::savePlay(PlayState &s) const {
    s.level = *level;
    saveMotion(s);
}

// Saves everything that changes in play except the level's cells; a record made here is complete
// only together with the level it was saved from.
void Board::saveMotion(Motion &s) const {
    s.ball = *ball;
    s.showLevelFinish = showLevelFinish;
    s.loadNext = loadNext;
    s.lives = lives;
    s.pause = pause;
    s.destroyedBlocks = destroyedBlocks;
    s.showMenu = showMenu;
    s.old_pad = old_pad;
    // Emptied first because a record may be used again; clear keeps the vector's memory, so
    // repeated saves seldom allocate.
    s.moving.clear();
    for (const blockmove *m = movingblocks; m; m = m->next)
        s.moving.push_back(*m);
    s.destroyed.clear();
    for (const blockdestroy *d = destroyedblocks; d; d = d->next)
        s.destroyed.push_back(*d);
}

namespace {

// Makes LIST hold copies of ITEMS in their order, reusing its nodes.
template <typename Node> void copyIntoList(Node *&list, const std::vector<Node> &items) {
    // Points at the pointer to fill, first the list's head and then each node's next, so the first
    // node needs no case of its own.
    Node **link = &list;
    for (const Node &item : items) {
        if (!*link)
            *link = new Node();
        // Kept across the assignment, since the item's own next belongs to the list it was copied
        // from.
        Node *next = (*link)->next;
        **link = item;
        (*link)->next = next;
        link = &(*link)->next;
    }
    // Frees the nodes left over: with three in the list and two items, the third goes. No items at
    // all empties the list.
    while (Node *rest = *link) {
        *link = rest->next;
        delete rest;
    }
}

} // namespace

// Writes into the level the board already has, so there must be one, and pointers to it stay good.
void Board::restorePlay(const PlayState &s) {
    *level = s.level;
    restoreMotion(s);
}

// The ball is overwritten in place and takes back the screen offset and pad it was saved with; the
// board's own offset and pad are not part of the record.
void Board::restoreMotion(const Motion &s) {
    *ball = s.ball;
    showLevelFinish = s.showLevelFinish;
    loadNext = s.loadNext;
    lives = s.lives;
    pause = s.pause;
    destroyedBlocks = s.destroyedBlocks;
    showMenu = s.showMenu;
    old_pad = s.old_pad;
    copyIntoList(movingblocks, s.moving);
    copyIntoList(destroyedblocks, s.destroyed);
}
