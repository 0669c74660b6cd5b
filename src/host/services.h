// The one door from the game's side of the program to its host: what the console layer
// (src/wii), the game (src/game) and the level editor (src/levels) ask of the run, and what the
// front ends ask of it for the game (the colour marks' key, the watch's key, the page's
// readings). The game's side declares here what it asks; the host run answers it
// (host/services.cpp), and passes on to the front end (host/frontend.h) what differs between
// the window, the page and the headless run. What a run can do or has switched on is a feature
// (hasFeature), so that a new one is an enumerator here, its answer in the run and its use.
// Nothing else of the host is visible on the game's side.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How far a judge elsewhere has got with a level (HostServices::judgedElsewhere).
struct JudgedElsewhere {
    bool done = false;
    long statesSearched = 0;
    double seconds = 0;
    std::string line;  // when done: the verdict's line
    std::string route; // when done: the route found as a replay from the title, "" without one
};

class HostServices {
  public:
    // What a run can do, and after them what a player switches on and off (from ColourMarks
    // on): only those change from one frame to the next.
    enum class Feature {
        Trace,      // a frame trace was asked for (traceLine writes it)
        Badge,      // a window draws the ball's badge beside the picture (showingBadge)
        Editor,     // the run edits a level (--edit; editWhat says which)
        Threads,    // the program may start threads (a page built without them may not)
        Repeatable, // the run must be repeatable frame for frame (a headless run, no clock)
        // Switched by the player:
        ColourMarks, // the blocks are drawn from their marked tiles and the ball shows its badge
    };
    static constexpr bool switched(Feature feature) { return feature >= Feature::ColourMarks; }
    // The game asks for the switched ones as it draws each block: they are kept here, and
    // only the others ask the run (offers).
    bool hasFeature(Feature feature) const {
        return switched(feature) ? switched_[(size_t)feature] : offers(feature);
    }
    // Switches a feature a player switches, from the next picture on (the settings, a key
    // while playing, the page's button); the others stay as the run has them.
    void setFeature(Feature feature, bool on) {
        if (switched(feature))
            switched_[(size_t)feature] = on;
    }

    // The run.
    // The level to start on (--level N), or 0.
    virtual int startLevel() const = 0;
    // Displayed frames so far (the flip of frame k makes this k).
    virtual int framesShown() const = 0;
    // One line of the frame trace (Feature::Trace); nothing while a route is watched.
    virtual void traceLine(const std::string &json) = 0;
    // What the game shows in the frame being built: the level in play (-1 on the title and its
    // menus; the game numbers its levels from 0). A window draws its number beside the picture.
    virtual void showingLevel(int level) = 0;
    // The level the game last showed (as showingLevel told it; -1 before any).
    virtual int levelShown() const = 0;
    // What the game does while a window waits for the next frame's time: it keeps the sound's
    // blocks filled, so that the sound plays on without gaps when frames come less often.
    virtual void setWaitWork(void (*work)(void)) = 0;
    // The ball's badge for a window to draw beside the picture while the colour marks are off
    // (the game draws it itself while they are on): ARGB pixels, WIDTH x HEIGHT, shown at X, Y
    // in the picture SHOWNWIDTH x SHOWNHEIGHT large; null ARGB for none. Only where a window
    // wants it (Feature::Badge): a run without one never loads it.
    virtual void showingBadge(const uint32_t *argb, int width, int height, int x, int y,
                              int shownWidth, int shownHeight) = 0;
    // The player's volumes of the music and of the effects, in per cent: a window's settings;
    // 100 each in a headless run, whose sound (--audio-out) is so the game's own mix.
    virtual void soundVolumes(int &music, int &effects) const = 0;
    // How the console leaves as the home button makes it: the host calls LEAVE when the window
    // is closed in a frame where the game reads no controller, rather than keep the player
    // waiting.
    virtual void setLeave(void (*leave)(void)) = 0;

    // Watching a level's route (the help card's key, or WATCH in an input script). The game
    // tells which levels have a route; the front end asks whether one has and asks to watch it;
    // the game learns that the player asked and plays it.
    virtual void setRouteCheck(bool (*hasRoute)(int level)) = 0;
    virtual bool hasRoute(int level) const = 0;
    // The player asked to watch the route of the level in play: the game plays it at its next
    // frame, from the level's start, and then gives the game in progress back as it was.
    virtual void askToWatch() = 0;
    // Whether the player asked to watch the route of the level in play since the last call.
    virtual bool watchAsked() = 0;
    // Plays ROUTE (an input script) from its frame FIRST on as the buttons of port 0, while the
    // game shows it. Its frames are shown but not counted, traced, recorded or shot, so that
    // the game in progress goes on afterwards as if they had never been. False, with a line
    // printed, when the route cannot be read.
    virtual bool beginWatch(const std::string &route, long first) = 0;
    // Whether the route still plays: false once its last frame has been shown, or the player
    // stopped it (START, the Escape key).
    virtual bool watching() const = 0;
    virtual void endWatch() = 0;

    // The level editor (Feature::Editor).
    // What it opens: "" a new level, a level number, or a file's name.
    virtual std::string editWhat() const = 0;
    // Keeps a level the editor made, written aside and then put in place: as the file PATH, or
    // with DATA as the file PATH of the data folder (a new level's levels/levelN). True with
    // the file's path in WHERE; false with the reason in ERROR, the old file then untouched.
    virtual bool saveLevel(const std::vector<uint8_t> &file, const std::string &path, bool data,
                           std::string &where, std::string &error) = 0;
    // Whether the data folder or the host folder has a file NAME (levels/levelN): a new level
    // takes a number neither has.
    virtual bool folderHas(const std::string &name) const = 0;
    // Keeps FILE as the new file PATH (its folder made when missing), never over a file that
    // is there: false with TAKEN set when one is, else false with the reason in ERROR when it
    // cannot be written.
    virtual bool saveNewLevel(const std::vector<uint8_t> &file, const std::string &path,
                              bool &taken, std::string &error) = 0;
    // Where the program has no threads, a front end may judge levels beside it (a page's Web
    // Worker that runs the solver alone). judgeElsewhere starts judging the level file FILE as
    // level NR there, stopping the judging before; false where no judge is there.
    // judgedElsewhere fills NEWS with how far it has got, or with its verdict once DONE; false
    // while it has nothing new to tell.
    virtual bool judgeElsewhere(int nr, const std::vector<uint8_t> &file) = 0;
    virtual void stopJudgingElsewhere() = 0;
    virtual bool judgedElsewhere(JudgedElsewhere &news) = 0;
    // The mouse over the picture in this frame: its place in the picture's pixels and its
    // buttons (1 left, 2 right); false when it is not over the picture.
    virtual bool pointer(int &x, int &y, unsigned &buttons) const = 0;
    // What was typed for this frame: characters as typed, Ctrl+letter as its control code.
    virtual std::string takeTyped() = 0;
    // The clipboard's text: the window's, or the run's own where there is no window. False
    // where the window shows the text for the player to copy themselves, or (clipboard) asks
    // the player to paste it, which then comes as a typed Ctrl+V with the text for the next call.
    virtual bool setClipboard(const std::string &text) = 0;
    virtual bool clipboard(std::string &text) = 0;
    // Holds FILE as the host file NAME (a level's, levels/levelN) for the rest of the run, read
    // before any folder's (the editor's play-test); an empty FILE lets the folders' be read again.
    virtual void holdFile(const std::string &name, const std::vector<uint8_t> &file) = 0;
    // The code of the level the editor shows, told every frame (a page's "Copy link" reads it
    // with editedLevel; "" when the run edits nothing).
    virtual void editingLevel(const std::string &code) = 0;
    virtual std::string editedLevel() const = 0;
    // The piece the editor draws with, told every frame as its legend letter ('.' for empty,
    // which erases), or 0 when it places the ball's start (a page's touch bar reads it with
    // editingPiece, 0 outside the editor).
    virtual void editingWith(char letter) = 0;
    virtual char editingPiece() const = 0;
    // The game's data folder ($XDG_DATA_HOME/quenora, ~/.local/share/quenora); "" without one.
    virtual std::string dataFolder() const = 0;
    // Reads a level file named on the command line (at most LIMIT bytes); false with the
    // reason, and with MISSING (when given) true when there is no such file.
    virtual bool readFile(const std::string &path, size_t limit, std::vector<uint8_t> &data,
                          std::string &error, bool *missing = nullptr) = 0;

  protected:
    ~HostServices() = default;
    // Whether the run can do FEATURE, one of those a player does not switch.
    virtual bool offers(Feature feature) const = 0;

  private:
    std::bitset<16> switched_;
};

// The run's host, for the whole of the process.
HostServices &hostServices();
