#include "convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int16_t fromLittleEndian(const unsigned char *p) {
    return (int16_t)(uint16_t)(p[0] | p[1] << 8);
}

soxr_quality_spec_t resampleQuality() {
    return soxr_quality_spec(SOXR_HQ, 0);
}

soxr_io_spec_t resampleFormat() {
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER; // the same samples on every run
    return io;
}

} // namespace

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

int sound_converter::readMp3(void *out, int bytes) {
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

int sound_converter::readSource(int16_t *out, int frames) {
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

size_t sound_converter::supply(void *state, soxr_in_t *data, size_t requested) {
    sound_converter *c = (sound_converter *)state;
    int frames = c->pending;
    c->pending = 0;
    if (frames == 0)
        frames = c->readSource(c->input, requested < kChunk ? (int)requested : kChunk);
    *data = c->input; // with 0 frames: the end of the input
    return (size_t)frames;
}

bool sound_converter::startResampler() {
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

void sound_converter::reset() {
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

int sound_converter::read(unsigned char *buffer, int size) {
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
