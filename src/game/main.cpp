#include "main.h"

#include "audio/audio.h"
#include "host/services.h"
#include "menu.h"
#include "res/font.h"
#include "version.h"
#include "watch.h"
#include "wii/console.h"
#include "wii/gamecubepad.h"

#include <cstdio>

Board boarda;
Font *redfont = nullptr;

namespace {

// The title menu's items, in their order.
enum { titleOnePlayer, titleCredits, titleExit };

int titleRunning = 0;

// The editor's play-test: the title's "Exit" comes back to the editor instead of leaving.
bool playTesting = false;
bool playTestLeft = false;

// Before each frame is flipped: the level it shows for the window, the player's volumes for the
// mixer, and one line of game state for the trace.
void atFlip() {
    const Board &b = boarda;
    hostServices().showingLevel(!titleRunning && b.level ? b.level->getLevelNr() : -1);
    boarda.showBadge(!titleRunning && b.level);
    int music = 100, effects = 100;
    hostServices().soundVolumes(music, effects);
    setMixVolumes(music, effects);
    if (!hostServices().hasFeature(HostServices::Feature::Trace))
        return;
    int x = 0, y = 0;
    b.ball->getPosition(&x, &y);
    char line[512];
    std::snprintf(line, sizeof line,
                  "{\"frame\":%d,\"title\":%d,\"level\":%d,\"lives\":%d,\"destroyedBlocks\":%d,"
                  "\"showLevelFinish\":%d,\"loadNext\":%d,\"pause\":%d,\"showMenu\":%d,"
                  "\"ball_x\":%d,\"ball_y\":%d,\"ball_color\":%d,\"y_dir\":%d,\"exploding\":%d,"
                  "\"ziping\":%d,\"destroyable\":%d}",
                  hostServices().framesShown() + 1, titleRunning ? 1 : 0,
                  b.level ? b.level->getLevelNr() : 0, b.lives, b.destroyedBlocks,
                  b.showLevelFinish, b.loadNext ? 1 : 0, b.pause ? 1 : 0, b.showMenu, x, y,
                  b.ball->getColor(), b.ball->getYDir(), b.ball->isExplosion() ? 1 : 0,
                  b.ball->isZip() ? 1 : 0, b.level ? b.level->countDestroyable() : 0);
    hostServices().traceLine(line);
}

} // namespace

int user_select() {
    Menu menu(Board::getFont(), Board::getSmallFont());
    menu.setPad(0);
    menu.addItem("1 Player");
    menu.addItem("Credits");
    menu.addItem("Exit");
    menu.setOldPadData(readPad(0));
    menu.setPosition(160, 60);
    int credits = 0;
    int result = -1;
    int old = 0;
    titleRunning = 1;
    while (result < 0) {
        redfont->print(160, 10, "Quenora " QUENORA_VERSION);
        if (credits) {
            Board::getFont()->print(160, 60, "Programmer");
            Board::getFont()->print(160, 150, "Free Music");
            Board::getSmallFont()->print(160, 99, "Dorin Halvek");
            Board::getSmallFont()->print(160, 189, "Drift 2005");
            Board::getSmallFont()->print(160, 219, "by Oskar Tremmelin");
        } else {
            menu.paint();
        }
        flip_buffers();
        if (credits) {
            int pad = readPad(0);
            int pressed = pad & ~old;
            if (pressed & (BUTTON_A | BUTTON_Y | BUTTON_START)) {
                credits = 0;
                menu.setOldPadData(pad);
            }
            old = pad;
        } else {
            switch (menu.getSelection()) {
            case titleOnePlayer:
                result = 1;
                break;
            case titleCredits:
                credits = 1;
                old = menu.getOldPadData();
                break;
            case titleExit:
                if (playTesting) {
                    playTestLeft = true;
                    result = 0;
                } else {
                    game_exit();
                }
                break;
            default:
                break;
            }
        }
        playAudio();
    }
    titleRunning = 0;
    return result;
}

void selectPlayer() {
    user_select();
    boarda.setScreenOffset(160, 30);
}

namespace {

// One frame of play: the rules, the picture, the sound, the flip.
void playOneFrame() {
    boarda.checkCollisions();
    boarda.paint();
    playAudio();
    flip_buffers();
    boarda.checkLevelFinish();
}

} // namespace

void game_loop() {
    // The route of the level in play, when the player asked to watch it: shown, then the game
    // goes on from where it was.
    watchRouteIfAsked(boarda, playOneFrame);
    playOneFrame();
}

void game_startSound() {
    static bool started = false;
    if (started)
        return;
    started = true;
    initializeAudio();
    // The mixer keeps the sound's blocks filled while a window waits for a frame too, so that
    // the sound plays on without repeats whatever the frame rate.
    hostServices().setWaitWork(playAudio);
}

namespace {

// What the game and a play-test share, set up once (after Board::initialize): the sound, the
// title's font.
void prepareGame() {
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    game_startSound();
    hostServices().setRouteCheck(hasRoute);
    boarda.setPad(0);
    redfont = new Font("resources/beastwars.png", 64, 48, rgb_color_t{255, 0, 0, 128}, 0);
}

Level &levelInPlay() {
    static Level levela;
    return levela;
}

} // namespace

int main_game(int, char **) {
    setFlipHook(atFlip);
    game_setup();
    // The console's order: the sound, then the controllers with the board's pictures.
    game_startSound();
    Board::initialize();
    prepareGame();
    // A new game's start of the level, its banner shown once the title is left.
    boarda.startLevel(levelInPlay(), hostServices().startLevel(),
                      {StartHow::Banner::kShown, StartHow::Held::kNone,
                       StartHow::Counters::kNewGame, nullptr, nullptr});
    selectPlayer();
    for (;;)
        game_loop();
}

PlayTestEnd game_playTest(int nr, bool (*stop)(void), const std::string *route) {
    prepareGame();
    setFlipHook(atFlip);
    // A new game's start of the level, with the buttons that started it already held; the field
    // where the title leaves it.
    Level &levela = levelInPlay();
    boarda.startLevel(levela, nr,
                      {StartHow::Banner::kShown, StartHow::Held::kPadNow,
                       StartHow::Counters::kNewGame, nullptr, nullptr});
    boarda.setScreenOffset(160, 30);
    playTesting = true;
    playTestLeft = false;
    PlayTestEnd end;
    if (route) {
        end = playRoute(boarda, *route, playOneFrame) ? PlayTestEnd::kCleared : PlayTestEnd::kLeft;
    } else {
        bool cleared = false;
        while (!playTestLeft && levela.getLevelNr() == nr && !(stop && stop())) {
            game_loop();
            cleared = cleared || boarda.loadNext;
        }
        end = cleared                                     ? PlayTestEnd::kCleared
              : playTestLeft || levela.getLevelNr() == nr ? PlayTestEnd::kLeft
                                                          : PlayTestEnd::kLost;
    }
    playTesting = false;
    setFlipHook(nullptr);
    return end;
}
