// Sound: background music and the game's effects, mixed into two output blocks.
#pragma once

#include "../res/rom.h"

#include <cstdint>

typedef struct mp3_stream mp3_stream_t;

typedef struct {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
} wave_format_ex_t;

typedef struct sound {
    char filename[256];
    rom_stream_t *fin;
    mp3_stream_t *fd;
    int startoffset;
    int filesize;
    wave_format_ex_t format;
    int loadData;
    unsigned char *data;
    int volume;
} sound_t;

typedef struct play {
    sound_t *effect;
    int position;
    struct play *next;
} play_t;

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

extern play_t *played_effects;
extern int soundOn;

extern "C" {
void initializeAudio(void);
void playAudio(void);
void playEffect(sound_t *effect);
void startAudio(void);
void stopAudio(void);

void playBlockdestroy(void);
void playBlockmove(void);
void playColorChange(void);
void playBalldrop(void);
void playApplause(void);
void playExplosion(void);
void playZip(void);
}

extern sound_t zip_effect, explosion_effect, balldrop_effect, applause_effect,
    colorchange_effect, blockmove_effect, blockdestroy_effect;
