// A route as the player's presses, and as the replay the game plays from its title.
#include "solver.h"

#include "game/playrules.h"
#include "game/watch.h"
#include "wii/gamecubepad.h"

#include <string>
#include <vector>

namespace solver {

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

std::string replayScript(const Route &route, const std::string &comment) {
    std::string text = comment;
    // From the title to the first frame of play, where the route's frames start.
    text += route::leadIn();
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

} // namespace solver
