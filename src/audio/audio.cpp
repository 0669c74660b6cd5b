// The game's sounds, the mixer that plays them and the hand-over of its blocks to the sound
// hardware.
#include "audio.h"

#include "base/list.h"
#include "kit/ogc.h"
#include "mp3loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// The sounds: file, preloaded at start-up, divisor in the mix. The music pieces are streamed,
// the effects decoded completely at start-up.
#define SOUND(file, preload, volume)                                                               \
    { file, nullptr, nullptr, 0, 0, {}, preload, nullptr, volume, nullptr }
sound_t background_music1 = SOUND("sound/music.mp3", 0, MUSIC_VOLUME);
sound_t background_music2 = SOUND("sound/drift2005.mp3", 0, MUSIC_VOLUME);
sound_t zip_effect = SOUND("sound/zip.mp3", 1, ZIP_VOLUME);
sound_t explosion_effect = SOUND("sound/explosion.mp3", 1, EXPLOSION_VOLUME);
sound_t balldrop_effect = SOUND("sound/balldrop.mp3", 1, BALLDROP_VOLUME);
sound_t applause_effect = SOUND("sound/applause.mp3", 1, APPLAUSE_VOLUME);
sound_t colorchange_effect = SOUND("sound/beep11.mp3", 1, COLORCHANGE_VOLUME);
sound_t blockmove_effect = SOUND("sound/boing1.mp3", 1, BLOCKMOVE_VOLUME);
sound_t blockdestroy_effect = SOUND("sound/sonarbeep.mp3", 1, BLOCKDESTROY_VOLUME);
#undef SOUND

sound_t *background_musics[3] = {&background_music1, &background_music2, nullptr};
sound_t *effects[8] = {
    &zip_effect,         &explosion_effect, &balldrop_effect,     &applause_effect,
    &colorchange_effect, &blockmove_effect, &blockdestroy_effect, nullptr};

play_t *played_list = nullptr;
play_t *played_current = nullptr;
play_t *played_effects = nullptr;
int soundOn = -1;

alignas(32) unsigned char audioBuffer[2][AUDIO_BLOCK_SIZE];
std::atomic<int> writeAudioBuffer{0};
std::atomic<int> readAudioBuffer{1};
void (*fillStartHook)(void) = nullptr;

namespace {

// Set while the mixer writes the free block. An interrupt that would hand that very block to
// the DMA plays the other one again instead, as if the frame had come late.
std::atomic<int> mixingAudioBuffer{0};

// Calls MIX with the sound's volume divisor; the divisors of the game's sounds are passed as
// constants, which the compiler divides by without a division instruction.
template <typename Mix> void withVolume(int volume, Mix mix) {
    switch (volume) {
    case 2:
        mix(std::integral_constant<int, 2>());
        break;
    case 3:
        mix(std::integral_constant<int, 3>());
        break;
    case 6:
        mix(std::integral_constant<int, 6>());
        break;
    default:
        mix(volume > 0 ? volume : 1);
        break;
    }
}

// The sounds whose files had not arrived at start-up (rom_waiting), loaded when they do: at
// most every music piece and effect. A piece joins the playlist at its place in the order.
sound_t *waitingSounds[sizeof background_musics / sizeof *background_musics +
                       sizeof effects / sizeof *effects];
int waitingCount = 0;
int arrivalsSeen = 0;

bool isMusic(const sound_t *sound) {
    for (sound_t **music = background_musics; *music; music++)
        if (*music == sound)
            return true;
    return false;
}

// Loads SOUND; a music piece that loaded joins the playlist after those before it in the
// order. False, and nothing done, when its file has not arrived yet.
bool loadOrWait(sound_t *sound);
// Loads the waiting sounds whose files have arrived since the last look.
void loadArrivedSounds();

// The player's volumes, in per cent (setMixVolumes).
int musicPercent = 100;
int effectsPercent = 100;

// SAMPLE at PERCENT of its loudness; exactly SAMPLE at 100.
inline int atPercent(int sample, int percent) {
    return percent == 100 ? sample : sample * percent / 100;
}

} // namespace

void setMixVolumes(int music, int effects) {
    musicPercent = music < 0 ? 0 : music > 100 ? 100 : music;
    effectsPercent = effects < 0 ? 0 : effects > 100 ? 100 : effects;
}

int getNextSound(play_t *current, unsigned char *buffer, int size) {
    static int16_t scratch[AUDIO_BLOCK_SIZE / 2];
    sound_t *effect = current->effect;
    if (!soundAvailable(effect))
        return -1;
    if (effect->filesize > 0 && size > effect->filesize - current->position)
        size = effect->filesize - current->position;
    if (size > AUDIO_BLOCK_SIZE)
        size = AUDIO_BLOCK_SIZE;
    int r = readData(current, (unsigned char *)scratch, size);
    if (r <= 0) {
        resetData(current);
        return -1;
    }
    withVolume(effect->volume, [&](auto volume) {
        int16_t *out = (int16_t *)buffer;
        for (int i = 0; i < r / 2; i++) {
            // Saturated: a sum beyond the 16-bit range wrapping around would click.
            int sum = out[i] + atPercent(scratch[i] / volume, effectsPercent);
            out[i] = (int16_t)(sum > INT16_MAX ? INT16_MAX : sum < INT16_MIN ? INT16_MIN : sum);
        }
    });
    return 0;
}

void getNextAudioData(unsigned char *buffer, int size) {
    if (!played_current)
        played_current = played_list;
    std::memset(buffer, 0, (size_t)size);
    int len = size;
    if (soundOn && played_current) {
        sound_t *music = played_current->effect;
        if (music->filesize > 0 && music->filesize - played_current->position < len)
            len = music->filesize - played_current->position;
        int r = readData(played_current, buffer, len);
        if (r <= 0) {
            // The piece has ended: the next one starts with the next block.
            resetData(played_current);
            played_current = played_current->next ? played_current->next : played_list;
        } else {
            withVolume(music->volume, [&](auto volume) {
                int16_t *samples = (int16_t *)buffer;
                for (int i = 0; i < r / 2; i++)
                    samples[i] = (int16_t)atPercent(samples[i] / volume, musicPercent);
            });
        }
    }
    // Effects fill the whole block even when the music's piece is short or missing: stopping
    // them there would cut them off with a click.
    stepAndUnlink(
        played_effects, [&](play_t *node) { return getNextSound(node, buffer, size) != 0; },
        [](play_t *node) { std::free(node); });
}

void playAudio(void) {
    if (waitingCount > 0 && rom_arrivals() != arrivalsSeen)
        loadArrivedSounds();
    const int block = writeAudioBuffer.load();
    if (block == readAudioBuffer.load())
        return;
    // Announce the fill, then look again: an interrupt that slipped in between has handed
    // this block to the DMA, and it must not change under it.
    mixingAudioBuffer.store(1);
    if (block == readAudioBuffer.load()) {
        mixingAudioBuffer.store(0);
        return;
    }
    if (fillStartHook)
        fillStartHook();
    getNextAudioData(audioBuffer[block], AUDIO_BLOCK_SIZE);
    DCFlushRange(audioBuffer[block], AUDIO_BLOCK_SIZE);
    mixingAudioBuffer.store(0);
    writeAudioBuffer.store(block ^ 1);
}

void audioDataTransferCallback(void) {
    const int playing = readAudioBuffer.load();
    // Toggle first, then look: with the mixer's announce-then-look in playAudio, one of the
    // two always sees the other, so a block is never both filled and handed over.
    readAudioBuffer.store(playing ^ 1);
    if (mixingAudioBuffer.load()) {
        // The mixer is writing the next block: play this one again, as for a late frame.
        readAudioBuffer.store(playing);
    }
    AUDIO_StopDMA();
    AUDIO_InitDMA((uintptr_t)audioBuffer[readAudioBuffer.load()], AUDIO_BLOCK_SIZE);
    AUDIO_StartDMA();
}

namespace {

bool loadOrWait(sound_t *sound) {
    if (rom_waiting(sound->filename))
        return false;
    loadSound(sound);
    if (!isMusic(sound) || (!sound->fin && !sound->fd))
        return true;
    play_t *node = (play_t *)std::malloc(sizeof(play_t));
    if (!node) {
        std::printf("Error: Out of memory will allocating play_t for background music.");
        return true;
    }
    node->effect = sound;
    node->position = 0;
    node->next = nullptr;
    // After the pieces before it in the order, before those after it.
    play_t **at = &played_list;
    for (sound_t **music = background_musics; *music != sound; music++)
        if (*at && (*at)->effect == *music)
            at = &(*at)->next;
    node->next = *at;
    *at = node;
    return true;
}

void loadArrivedSounds() {
    arrivalsSeen = rom_arrivals();
    int still = 0;
    for (int i = 0; i < waitingCount; i++)
        if (!loadOrWait(waitingSounds[i]))
            waitingSounds[still++] = waitingSounds[i];
    waitingCount = still;
}

} // namespace

void initializeAudio(void) {
    arrivalsSeen = rom_arrivals();
    for (sound_t **music = background_musics; *music; music++)
        if (!loadOrWait(*music))
            waitingSounds[waitingCount++] = *music;
    for (sound_t **effect = effects; *effect; effect++)
        if (!loadOrWait(*effect))
            waitingSounds[waitingCount++] = *effect;
    AUDIO_Init(nullptr);
    AUDIO_SetDSPSampleRate(1);
    AUDIO_SetStreamVolLeft(128);
    AUDIO_SetStreamVolRight(128);
    AUDIO_RegisterDMACallback(audioDataTransferCallback);
    playAudio();
    audioDataTransferCallback();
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
    appendTail(played_effects, node);
}

void stopEffects(void) {
    while (play_t *node = played_effects) {
        played_effects = node->next;
        std::free(node);
    }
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
