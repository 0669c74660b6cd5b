// Loading the sounds: WAVs and MP3s, preloaded whole or streamed, and reading and rewinding
// what a sound plays.
#include "audio.h"
#include "convert.h"
#include "kit/ogc.h"
#include "mp3loader.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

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
