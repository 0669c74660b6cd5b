// Sound: background music and the game's effects, mixed into two output blocks that the
// audio DMA plays in turn. The mix format is signed 16-bit, two channels interleaved, in the
// machine's byte order, at 48,000 sample frames per second.
#pragma once

#include "res/rom.h"
#include "res/waveformat.h"

#include <atomic>
#include <cstdint>

typedef struct mp3_stream mp3_stream_t;
struct sound_converter;

typedef struct sound {
    char filename[256]; // its extension, "wav" or "mp3", chooses the loader
    rom_stream_t *fin;  // WAV streamed from the file
    mp3_stream_t *fd;   // MP3 streamed through the decoder
    int startoffset;    // file position of the first sample byte (WAV)
    // Bytes of samples in the mix format, as far as known; 0 or less: unknown, the sound
    // ends when its source does.
    int filesize;
    wave_format_ex_t format;
    int loadData;        // decode the whole sound into data at start-up
    unsigned char *data; // the preloaded samples
    int volume;          // every sample is divided by it before it enters the mix
    // A streamed source that is not 16-bit stereo at 48 kHz is converted on the way.
    sound_converter *conv;
} sound_t;

// One playing instance of a sound.
typedef struct play {
    sound_t *effect;
    int position; // bytes already delivered to the mixer
    struct play *next;
} play_t;

enum {
    AUDIO_BLOCK_SIZE = 4992, // 1248 sample frames, 26 ms
    AUDIO_RATE = 48000,
    // Bytes of mixed samples (about 2 min 55 s) a WAV may take when preloaded; a longer one is
    // streamed. A WAV at a low rate grows up to 48 times on the way to the mix.
    AUDIO_MAX_PRELOAD = 32 << 20,
};

// What each sound's samples are divided by before they enter the mix: a larger value is
// quieter. The sound generator levels the effects for these.
enum {
    MUSIC_VOLUME = 2,
    ZIP_VOLUME = 2,
    EXPLOSION_VOLUME = 2,
    BALLDROP_VOLUME = 6,
    APPLAUSE_VOLUME = 2,
    COLORCHANGE_VOLUME = 3,
    BLOCKMOVE_VOLUME = 3,
    BLOCKDESTROY_VOLUME = 6,
};

extern sound_t background_music1, background_music2;
extern sound_t zip_effect, explosion_effect, balldrop_effect, applause_effect, colorchange_effect,
    blockmove_effect, blockdestroy_effect;
extern sound_t *background_musics[3];
extern sound_t *effects[8];

extern play_t *played_list;    // the music playlist, built once
extern play_t *played_current; // the piece playing now
extern play_t *played_effects; // the effects playing now, in the order they started
extern int soundOn;            // music on

// The two output blocks and their hand-over with the DMA interrupt. The interrupt plays
// block readAudioBuffer; the mixer fills the other one when writeAudioBuffer differs from
// it. Both indices are shared with the interrupt, which runs on another thread on the host.
extern unsigned char audioBuffer[2][AUDIO_BLOCK_SIZE];
extern std::atomic<int> writeAudioBuffer;
extern std::atomic<int> readAudioBuffer;

extern "C" {
void initializeAudio(void);
void playAudio(void);
void playEffect(sound_t *effect);
// Ends every effect at once. A run that plays frames with no sound output (the level solver)
// calls it so that effects do not pile up.
void stopEffects(void);
void startAudio(void);
void stopAudio(void);
// The player's volumes of the music and of the effects, in per cent of the game's own mix
// (0 to 100). At 100 each, the mix is the game's, sample for sample.
void setMixVolumes(int musicPercent, int effectsPercent);

void playBlockdestroy(void);
void playBlockmove(void);
void playColorChange(void);
void playBalldrop(void);
void playApplause(void);
void playExplosion(void);
void playZip(void);

// The workings of the mixer, for the start-up and for tests.
void loadSound(sound_t *effect);
int readData(play_t *current, unsigned char *buffer, int size);
void resetData(play_t *current);
int soundAvailable(sound_t *effect);
int getNextSound(play_t *current, unsigned char *buffer, int size);
void getNextAudioData(unsigned char *buffer, int size);
void audioDataTransferCallback(void);
}

// Tests: called by playAudio as it starts to fill a block, where the audio interrupt may come.
extern void (*fillStartHook)(void);

// Closes a sound's sources, frees its samples and forgets what loading found (its size, format
// and first sample's place): as before loadSound, but for loadData, which a failed preload has
// turned off.
void unloadSound(sound_t *effect);
