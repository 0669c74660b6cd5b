#include "audio.h"

#include "base/list.h"
#include "kit/ogc.h"
#include "mp3loader.h"

#include <soxr.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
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

// ---------------------------------------------------------------- sample conversion

int16_t fromLittleEndian(const unsigned char *p) {
    return (int16_t)(uint16_t)(p[0] | p[1] << 8);
}

// WAV samples, stored little-endian, into the machine's order, in place.
void wavToMachineOrder(unsigned char *bytes, int count) {
    for (int i = 0; i + 1 < count; i += 2) {
        int16_t v = fromLittleEndian(bytes + i);
        std::memcpy(bytes + i, &v, 2);
    }
}

// FRAMES sample frames of 16-bit little-endian samples with CHANNELS channels into stereo
// frames in the machine's order.
void wavToStereo(const unsigned char *in, int frames, int channels, int16_t *out) {
    for (int i = 0; i < frames; i++) {
        int16_t left = fromLittleEndian(in + 2 * channels * i);
        int16_t right = channels == 2 ? fromLittleEndian(in + 4 * i + 2) : left;
        out[2 * i] = left;
        out[2 * i + 1] = right;
    }
}

soxr_quality_spec_t resampleQuality() {
    return soxr_quality_spec(SOXR_HQ, 0);
}

soxr_io_spec_t resampleFormat() {
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER; // the same samples on every run
    return io;
}

// Stereo frames at RATE into a new heap block of stereo frames at 48 kHz; null when the
// resampler fails or memory is short.
unsigned char *resampleAll(const int16_t *in, size_t frames, int rate, size_t *outFrames,
                           const char *filename) {
    size_t capacity = (size_t)((double)frames * AUDIO_RATE / rate) + 16;
    unsigned char *out = (unsigned char *)std::malloc(capacity * 4 + 4);
    if (!out) {
        std::printf("Error: Not enough memory to load \"%s\".\n", filename);
        return nullptr;
    }
    soxr_io_spec_t io = resampleFormat();
    soxr_quality_spec_t quality = resampleQuality();
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    size_t done = 0;
    soxr_error_t error = soxr_oneshot(rate, AUDIO_RATE, 2, in, frames, nullptr, out, capacity,
                                      &done, &io, &quality, &runtime);
    if (error) {
        std::printf("Error: Cannot resample \"%s\" from %d Hz (%s).\n", filename, rate, error);
        std::free(out);
        return nullptr;
    }
    *outFrames = done;
    return out;
}

// The rate of the frame FD decoded last. mp3_getSamplerate tells the first frame's; an MP3
// whose later frames have another rate would play them at the first one's pitch.
int lastFrameRate(mp3_stream_t *fd) {
    return (int)fd->Synth.pcm.samplerate;
}

void refuseRateChange(const sound_t *effect, int from, int to) {
    std::printf("Error: File \"%s\" cannot be played: its sample rate changes from %d Hz to %d "
                "Hz.\n",
                effect->filename, from, to);
}

} // namespace

// A streamed source turned into stereo at 48 kHz on the way to the mixer.
struct sound_converter {
    static const int kMaxFrames = AUDIO_BLOCK_SIZE / 4; // the largest read the mixer makes
    static const int kChunk = 1152;                     // frames asked of the source at a time

    sound_t *sound = nullptr;
    bool isMp3 = false;
    int rate = 0;     // the source's rate; 0 for an MP3 until its first frame is decoded
    int channels = 2; // WAV: 1 or 2
    int wavTotal = 0; // WAV: sample bytes of the data chunk
    int wavLeft = 0;  // WAV: sample bytes still to read
    bool passthrough = false;
    bool refused = false; // an MP3 whose rate changed: it plays no more
    soxr_t soxr = nullptr;
    int16_t input[2 * kMaxFrames]; // source frames for the resampler, at the source's rate
    int pending = 0;               // frames of input read ahead and not yet handed over
    unsigned char raw[4 * kChunk];

    ~sound_converter() {
        if (soxr)
            soxr_delete(soxr);
    }

    // Up to BYTES bytes from the MP3; -1 at its end, and from where its rate changes on (with
    // a line, once).
    int readMp3(void *out, int bytes) {
        if (refused || !sound->fd)
            return -1;
        int r = mp3_read(sound->fd, out, bytes);
        if (r > 0 && rate != 0 && lastFrameRate(sound->fd) != rate) {
            refuseRateChange(sound, rate, lastFrameRate(sound->fd));
            refused = true;
            return -1;
        }
        return r;
    }

    // Up to FRAMES stereo frames from the source; 0 at its end.
    int readSource(int16_t *out, int frames) {
        if (isMp3) {
            int r = readMp3(out, frames * 4);
            return r > 0 ? r / 4 : 0;
        }
        if (!sound->fin)
            return 0;
        int frameBytes = 2 * channels;
        int bytes = frames * frameBytes;
        if (bytes > wavLeft)
            bytes = wavLeft - wavLeft % frameBytes;
        if (bytes <= 0)
            return 0;
        int r = rom_read(sound->fin, raw, bytes);
        if (r <= 0)
            return 0;
        wavLeft -= r;
        wavToStereo(raw, r / frameBytes, channels, out);
        return r / frameBytes;
    }

    static size_t supply(void *state, soxr_in_t *data, size_t requested) {
        sound_converter *c = (sound_converter *)state;
        int frames = c->pending;
        c->pending = 0;
        if (frames == 0)
            frames = c->readSource(c->input, requested < kChunk ? (int)requested : kChunk);
        *data = c->input; // with 0 frames: the end of the input
        return (size_t)frames;
    }

    bool startResampler() {
        soxr_error_t error = nullptr;
        soxr_io_spec_t io = resampleFormat();
        soxr_quality_spec_t quality = resampleQuality();
        soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr = soxr_create(rate, AUDIO_RATE, 2, &error, &io, &quality, &runtime);
        if (!error)
            error = soxr_set_input_fn(soxr, supply, this, kChunk);
        if (error) {
            std::printf("Error: Cannot resample \"%s\" from %d Hz (%s).\n", sound->filename, rate,
                        error);
            if (soxr)
                soxr_delete(soxr);
            soxr = nullptr;
            return false;
        }
        return true;
    }

    // Back to the start of the source (which the caller has rewound or reopened).
    void reset() {
        pending = 0;
        if (isMp3) {
            // A reopened MP3 tells its rate again.
            if (soxr)
                soxr_delete(soxr);
            soxr = nullptr;
            rate = 0;
            passthrough = false;
        } else {
            wavLeft = wavTotal;
            if (soxr) {
                soxr_clear(soxr);
                soxr_set_input_fn(soxr, supply, this, kChunk);
            }
        }
    }

    // SIZE bytes of stereo at 48 kHz, fewer at the end of the source; 0 or less at its end.
    int read(unsigned char *buffer, int size) {
        if (refused)
            return -1;
        if (passthrough)
            return isMp3 ? readMp3(buffer, size) : readSource((int16_t *)buffer, size / 4) * 4;
        if (rate == 0) {
            // An MP3 tells its rate with its first frame: read as the mixer asked, then look.
            if (size > 4 * kMaxFrames)
                return -1;
            int r = readMp3(buffer, size);
            if (r <= 0)
                return r;
            rate = mp3_getSamplerate(sound->fd);
            if (rate == 0)
                return r; // silence for input that held no frame yet: ask again next time
            if (lastFrameRate(sound->fd) != rate) {
                refuseRateChange(sound, rate, lastFrameRate(sound->fd));
                refused = true;
                return -1;
            }
            if (rate == AUDIO_RATE || !startResampler()) {
                passthrough = true;
                return r;
            }
            // What was read becomes the resampler's first input.
            std::memcpy(input, buffer, (size_t)r);
            pending = r / 4;
        }
        if (!soxr)
            return -1;
        return (int)soxr_output(soxr, buffer, (size_t)(size / 4)) * 4;
    }
};

namespace {

// A converter for EFFECT's stream; without memory, the line and the sound left without source.
sound_converter *newConverter(sound_t *effect) {
    sound_converter *c = new (std::nothrow) sound_converter();
    if (!c) {
        std::printf("Error: Not enough memory to load \"%s\".\n", effect->filename);
        unloadSound(effect);
        return nullptr;
    }
    c->sound = effect;
    return c;
}

// The sample rates of a WAV the resampler takes.
const unsigned kMinWaveRate = 1000;
const unsigned kMaxWaveRate = 384000;

bool isPlayableWave(const wave_format_ex_t &f) {
    // An extensible format chunk plays as the format its sub-format names.
    int format = f.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? f.subFormat : f.wFormatTag;
    return format == WAVE_FORMAT_PCM && f.wBitsPerSample == 16 &&
           (f.nChannels == 1 || f.nChannels == 2);
}

// Prints MESSAGE (none when empty), frees what was preloaded and leaves the sound to stream.
void preloadFailed(sound_t *effect, const char *message) {
    if (*message)
        std::printf(message, effect->filename);
    std::free(effect->data);
    effect->data = nullptr;
    effect->loadData = 0;
}

const char *const kNoMemory = "Error: Not enough memory to load \"%s\".\n";
const char *const kLoadFailed = "Error: Loading of file \"%s\" failed.\n";

// Bytes from FIN's position to the end of its file, or -1 when that cannot be told.
long bytesToEnd(rom_stream_t *fin) {
    long here = rom_tell(fin);
    long end = rom_seek(fin, 0, SEEK_END) == 0 ? rom_tell(fin) : -1;
    rom_seek(fin, (int)here, SEEK_SET);
    return here >= 0 && end >= here ? end - here : -1;
}

// A data chunk of 2^31 bytes or more (openWave's INT_MAX) is more than a preload can hold.
bool isHugeWave(const sound_t *effect) {
    return effect->filesize == INT_MAX;
}

struct FreeBlock {
    void operator()(void *p) const { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, FreeBlock>;

// Reads the whole data chunk of EFFECT's open WAV into data and filesize, converted to stereo
// at 48 kHz. Null when done; else the line saying why not, empty when none is due (the sound
// is only too long to preload) or one was printed already.
const char *readWholeWave(sound_t *effect, int channels, int rate) {
    if (isHugeWave(effect))
        return kNoMemory;
    int size = effect->filesize > 0 ? effect->filesize : 0;
    // A header may declare more data than the file holds (up to 2 GB): that read would come
    // up short anyway, so it fails now, before the memory is taken.
    long left = bytesToEnd(effect->fin);
    if (left >= 0 && size > left)
        return kLoadFailed;
    if ((double)(size / (2 * channels)) * AUDIO_RATE / rate * 4 > AUDIO_MAX_PRELOAD)
        return "";
    Block raw((unsigned char *)std::malloc((size_t)size + 1));
    if (!raw)
        return kNoMemory;
    if ((size > 0 ? rom_read(effect->fin, raw.get(), size) : 0) != size)
        return kLoadFailed;
    if (channels == 2 && rate == AUDIO_RATE) {
        wavToMachineOrder(raw.get(), size);
        effect->data = raw.release();
        effect->filesize = size;
        return nullptr;
    }
    int frames = size / (2 * channels);
    Block stereo((unsigned char *)std::malloc((size_t)frames * 4 + 4));
    if (!stereo)
        return kNoMemory;
    wavToStereo(raw.get(), frames, channels, (int16_t *)stereo.get());
    raw.reset();
    if (rate == AUDIO_RATE) {
        effect->data = stereo.release();
        effect->filesize = frames * 4;
        return nullptr;
    }
    size_t outFrames = 0;
    effect->data = resampleAll((const int16_t *)stereo.get(), (size_t)frames, rate, &outFrames,
                               effect->filename);
    if (!effect->data)
        return ""; // resampleAll has said why
    effect->filesize = (int)outFrames * 4;
    return nullptr;
}

// Preloads an open WAV and closes it; when that fails, it streams from its first sample (not
// from where a read stopped).
void preloadWave(sound_t *effect, int channels, int rate) {
    if (const char *failure = readWholeWave(effect, channels, rate)) {
        preloadFailed(effect, failure);
        rom_seek(effect->fin, effect->startoffset, SEEK_SET);
        return;
    }
    rom_close(effect->fin);
    effect->fin = nullptr;
}

// Decodes a whole MP3 into data. The size estimate only sizes the first allocation: the
// decoding goes on to the real end of the stream.
void preloadMp3(sound_t *effect) {
    long capacity = effect->filesize > 4 * 1152 ? effect->filesize : 4 * 1152;
    unsigned char *data = (unsigned char *)std::malloc((size_t)capacity);
    if (!data) {
        preloadFailed(effect, kNoMemory);
        return;
    }
    long total = 0;
    for (;;) {
        // Room for a whole piece: a small first estimate may need to grow more than once.
        while (capacity - total < 3840) {
            long grown = capacity + capacity / 2;
            unsigned char *more =
                grown <= INT_MAX ? (unsigned char *)std::realloc(data, (size_t)grown) : nullptr;
            if (!more) {
                effect->data = data;
                preloadFailed(effect, kNoMemory);
                // Streamed instead, from the start.
                mp3_close(effect->fd);
                effect->fd = mp3_open(effect->filename);
                effect->filesize = 0;
                return;
            }
            data = more;
            capacity = grown;
        }
        int r = mp3_read(effect->fd, data + total, 3840);
        if (r <= 0)
            break;
        total += r;
        if (lastFrameRate(effect->fd) != mp3_getSamplerate(effect->fd)) {
            refuseRateChange(effect, mp3_getSamplerate(effect->fd), lastFrameRate(effect->fd));
            std::free(data);
            unloadSound(effect);
            return;
        }
    }
    if (total <= 0) {
        effect->data = data;
        preloadFailed(effect, kLoadFailed);
        effect->filesize = 0;
        return;
    }
    int rate = mp3_getSamplerate(effect->fd);
    if (rate != AUDIO_RATE) {
        size_t outFrames = 0;
        unsigned char *out = resampleAll((const int16_t *)data, (size_t)total / 4, rate, &outFrames,
                                         effect->filename);
        if (out) {
            std::free(data);
            data = out;
            total = (long)outFrames * 4;
        }
    }
    mp3_close(effect->fd);
    effect->fd = nullptr;
    effect->data = data;
    effect->filesize = (int)total;
}

void loadWave(sound_t *effect) {
    effect->fin = openWave(effect->filename, &effect->format, &effect->filesize);
    if (!effect->fin)
        return;
    const wave_format_ex_t &f = effect->format;
    if (!isPlayableWave(f)) {
        // Anything but 16-bit PCM would play as noise.
        std::printf("Error: File \"%s\" cannot be played: format %u with %u channels, %u bits "
                    "and %u Hz; only 16-bit PCM with one or two channels plays.\n",
                    effect->filename, (unsigned)f.wFormatTag, (unsigned)f.nChannels,
                    (unsigned)f.wBitsPerSample, (unsigned)f.nSamplesPerSec);
        rom_close(effect->fin);
        effect->fin = nullptr;
        return;
    }
    if (f.nSamplesPerSec < kMinWaveRate || f.nSamplesPerSec > kMaxWaveRate) {
        std::printf("Error: File \"%s\" cannot be played: its sample rate of %u Hz is outside "
                    "the %u to %u Hz that play.\n",
                    effect->filename, (unsigned)f.nSamplesPerSec, kMinWaveRate, kMaxWaveRate);
        rom_close(effect->fin);
        effect->fin = nullptr;
        return;
    }
    effect->startoffset = (int)rom_tell(effect->fin);
    int channels = f.nChannels;
    int rate = (int)f.nSamplesPerSec;
    if (effect->loadData) {
        preloadWave(effect, channels, rate);
        if (effect->loadData)
            return;
    }
    if (isHugeWave(effect)) {
        // Streamed to the real end of the file, whatever the header says.
        long left = bytesToEnd(effect->fin);
        if (left >= 0 && left < INT_MAX)
            effect->filesize = (int)(left - left % (2 * channels));
    }
    if (channels != 2 || rate != AUDIO_RATE) {
        sound_converter *c = newConverter(effect);
        if (!c)
            return;
        c->channels = channels;
        c->rate = rate;
        c->wavTotal = effect->filesize > 0 ? effect->filesize : 0;
        c->wavLeft = c->wavTotal;
        c->passthrough = rate == AUDIO_RATE; // mono at 48 kHz: only widened to stereo
        effect->conv = c;
        effect->filesize = 0;
        if (rate != AUDIO_RATE && !c->startResampler())
            unloadSound(effect);
    }
}

void loadMp3(sound_t *effect) {
    effect->fd = mp3_open(effect->filename);
    if (!effect->fd)
        return;
    effect->format.nChannels = 2;
    effect->format.nSamplesPerSec = AUDIO_RATE;
    effect->format.nBlockAlign = 4;
    effect->format.wBitsPerSample = 16;
    effect->filesize = mp3_getFilesize(effect->fd);
    effect->startoffset = 0;
    if (effect->loadData) {
        preloadMp3(effect);
        if (effect->loadData || !effect->fd)
            return;
    }
    // Streamed: the estimate would cut a stream short, so its length stays unknown; and its
    // rate is known only once a frame is decoded.
    effect->filesize = 0;
    if (sound_converter *c = newConverter(effect)) {
        c->isMp3 = true;
        effect->conv = c;
    }
}

} // namespace

void loadSound(sound_t *effect) {
    const char *dot = std::strrchr(effect->filename, '.');
    if (!dot) {
        std::printf("Error: File \"%s\" cannot be loaded, extension missing.\n", effect->filename);
        return;
    }
    const char *extension = dot + 1;
    if (std::strcmp(extension, "wav") == 0)
        loadWave(effect);
    else if (std::strcmp(extension, "mp3") == 0)
        loadMp3(effect);
    else
        std::printf("Error: File \"%s\" cannot be loaded, extension \"%s\" is not supported.\n",
                    effect->filename, extension);
}

void unloadSound(sound_t *effect) {
    delete effect->conv;
    effect->conv = nullptr;
    if (effect->fin)
        rom_close(effect->fin);
    effect->fin = nullptr;
    if (effect->fd)
        mp3_close(effect->fd);
    effect->fd = nullptr;
    std::free(effect->data);
    effect->data = nullptr;
    effect->startoffset = 0;
    effect->filesize = 0;
    effect->format = {};
}

int soundAvailable(sound_t *effect) {
    return effect->fin != nullptr || effect->fd != nullptr ||
           (effect->loadData && effect->data != nullptr);
}

int readData(play_t *current, unsigned char *buffer, int size) {
    sound_t *effect = current->effect;
    if (effect->loadData && effect->data) {
        int n = effect->filesize - current->position;
        if (size < n)
            n = size;
        if (n <= 0)
            return 0;
        std::memcpy(buffer, effect->data + current->position, (size_t)n);
        current->position += n;
        return n;
    }
    int result = -1;
    if (effect->conv) {
        result = effect->conv->read(buffer, size);
    } else if (effect->fin) {
        result = rom_read(effect->fin, buffer, size);
        if (result > 0)
            wavToMachineOrder(buffer, result);
    } else if (effect->fd) {
        result = mp3_read(effect->fd, buffer, size);
    }
    if (result > 0)
        current->position += result;
    return result;
}

void resetData(play_t *current) {
    sound_t *effect = current->effect;
    if (effect->fin)
        rom_seek(effect->fin, effect->startoffset, SEEK_SET);
    if (effect->fd && !effect->loadData) {
        mp3_close(effect->fd);
        effect->fd = mp3_open(effect->filename);
    }
    if (effect->conv)
        effect->conv->reset();
    current->position = 0;
}

namespace {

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

} // namespace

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
            int sum = out[i] + scratch[i] / volume;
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
                    samples[i] = (int16_t)(samples[i] / volume);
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

void initializeAudio(void) {
    for (sound_t **music = background_musics; *music; music++) {
        loadSound(*music);
        if (!(*music)->fin && !(*music)->fd)
            continue;
        play_t *node = (play_t *)std::malloc(sizeof(play_t));
        if (!node) {
            std::printf("Error: Out of memory will allocating play_t for background music.");
            return;
        }
        node->effect = *music;
        node->position = 0;
        node->next = nullptr;
        appendTail(played_list, node);
    }
    for (sound_t **effect = effects; *effect; effect++)
        loadSound(*effect);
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
