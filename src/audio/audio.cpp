// The sound objects, the effect queue and the block hand-over with the audio DMA.
// Decoding is not wired in yet: sounds stay without a source, so an effect is queued when
// the game starts it and dropped by the next block, and blocks carry silence.
#include "audio.h"

#include "../kit/ogc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

sound_t zip_effect = {"sound/zip.mp3", nullptr, nullptr, 0, 0, {}, 1, nullptr, ZIP_VOLUME};
sound_t explosion_effect = {"sound/explosion.mp3", nullptr, nullptr, 0, 0, {}, 1, nullptr,
                            EXPLOSION_VOLUME};
sound_t balldrop_effect = {"sound/balldrop.mp3", nullptr, nullptr, 0, 0, {}, 1, nullptr,
                           BALLDROP_VOLUME};
sound_t applause_effect = {"sound/applause.mp3", nullptr, nullptr, 0, 0, {}, 1, nullptr,
                           APPLAUSE_VOLUME};
sound_t colorchange_effect = {"sound/beep11.mp3", nullptr, nullptr, 0, 0, {}, 1, nullptr,
                              COLORCHANGE_VOLUME};
sound_t blockmove_effect = {"sound/boing1.mp3", nullptr, nullptr, 0, 0, {}, 1, nullptr,
                            BLOCKMOVE_VOLUME};
sound_t blockdestroy_effect = {"sound/sonarbeep.mp3", nullptr, nullptr, 0, 0, {}, 1, nullptr,
                               BLOCKDESTROY_VOLUME};

play_t *played_effects = nullptr;
int soundOn = -1;

namespace {
const int blockSize = 4992;
alignas(32) unsigned char audioBuffer[2][blockSize];
volatile int writeAudioBuffer = 0;
volatile int readAudioBuffer = 1;

int soundAvailable(sound_t *effect) {
    return effect->fin != nullptr || effect->fd != nullptr ||
           (effect->loadData && effect->data != nullptr);
}

void audioDataTransferCallback(void) {
    readAudioBuffer ^= 1;
    AUDIO_StopDMA();
    AUDIO_InitDMA((u32)(uintptr_t)audioBuffer[readAudioBuffer], blockSize);
    AUDIO_StartDMA();
}
} // namespace

void initializeAudio(void) {
    AUDIO_Init(nullptr);
    AUDIO_SetDSPSampleRate(1);
    AUDIO_SetStreamVolLeft(128);
    AUDIO_SetStreamVolRight(128);
    AUDIO_RegisterDMACallback(audioDataTransferCallback);
    playAudio();
    audioDataTransferCallback();
}

void playAudio(void) {
    if (writeAudioBuffer == readAudioBuffer)
        return;
    unsigned char *block = audioBuffer[writeAudioBuffer];
    std::memset(block, 0, blockSize);
    play_t *prev = nullptr;
    for (play_t *node = played_effects; node;) {
        play_t *next = node->next;
        if (!soundAvailable(node->effect)) {
            if (prev)
                prev->next = next;
            else
                played_effects = next;
            std::free(node);
        } else {
            prev = node;
        }
        node = next;
    }
    DCFlushRange(block, blockSize);
    writeAudioBuffer ^= 1;
}

void playEffect(sound_t *effect) {
    play_t *node = (play_t *)std::malloc(sizeof(play_t));
    if (!node) {
        std::printf("Error: Out of memory, cannot play effects.\n");
        return;
    }
    node->effect = effect;
    node->position = 0;
    node->next = nullptr;
    play_t **tail = &played_effects;
    while (*tail)
        tail = &(*tail)->next;
    *tail = node;
}

void startAudio(void) {
    soundOn = -1;
}
void stopAudio(void) {
    soundOn = 0;
}

void playBlockdestroy(void) {
    playEffect(&blockdestroy_effect);
}
void playBlockmove(void) {
    playEffect(&blockmove_effect);
}
void playColorChange(void) {
    playEffect(&colorchange_effect);
}
void playBalldrop(void) {
    playEffect(&balldrop_effect);
}
void playApplause(void) {
    playEffect(&applause_effect);
}
void playExplosion(void) {
    playEffect(&explosion_effect);
}
void playZip(void) {
    playEffect(&zip_effect);
}
