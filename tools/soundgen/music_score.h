// The piece "drift2005" as plain note events: what plays when, on which General MIDI channel,
// before any sound is made. Times are in beats from the start of the piece (straight, not yet
// swung); the renderer turns them into samples.
#pragma once

#include <string>
#include <vector>

namespace soundgen {

struct ScoreNote {
    double beat = 0; // onset, in beats
    double len = 0;  // written length, in beats
    int channel = 0;
    int key = 60;
    int velocity = 64;
    double nudge = 0; // humanising offset, in seconds (onset and release move together)
};

struct ScoreControl {
    double beat = 0;
    int channel = 0;
    int controller = 0;
    int value = 0;
};

struct ScoreChannel {
    int channel = 0;
    int bank = 0;
    int program = 0;
    int volume = 100; // CC7
    int pan = 64;     // CC10
    int reverb = 40;  // CC91
    int chorus = 0;   // CC93
};

struct Score {
    double bpm = 90;
    double swing = 0.5; // where the off-beat eighth falls inside the beat (0.5 = straight)
    int beatsPerBar = 4;
    int bars = 0;
    std::vector<ScoreChannel> channels;
    std::vector<ScoreNote> notes;
    std::vector<ScoreControl> controls;
    std::string problem; // set (and bars = 0) when the written score does not add up
};

// Writes the whole piece. Deterministic: the same score on every call.
Score buildDriftScore();

} // namespace soundgen
