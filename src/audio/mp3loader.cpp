#include "mp3loader.h"

#include "kit/ogc.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

audio_dither left_dither, right_dither;

namespace {

// One loader thread at a time: one handle and one stack.
lwp_t audioThread;
unsigned char audioStack[8192];
// The stream whose loader runs, or null. Taken before a loader starts; given back by the
// loader as the last thing it does, after which it touches nothing.
std::atomic<mp3_stream_t *> loaderOwner{nullptr};

const int kRefillBelow = 4096; // undecoded bytes below which the input is topped up
const int kPiece = 3840;       // large requests are served in pieces of this size
const useconds_t kLoaderPause = 70000;
const useconds_t kLoaderSlice = 10000;

// The loader's pause between reads, cut short when the stream is being closed.
void loaderPause(mp3_stream_t *fd) {
    for (useconds_t slept = 0; slept < kLoaderPause && !fd->stopLoader.load();
         slept += kLoaderSlice)
        usleep(kLoaderSlice);
}

void *mp3_loaderThread(void *param) {
    mp3_stream_t *fd = (mp3_stream_t *)param;
    for (;;) {
        int room;
        {
            std::lock_guard<std::mutex> lock(fd->loaderLock);
            room = MP3_LOADER_SIZE - fd->loaderPos;
        }
        if (fd->stopLoader.load())
            break;
        if (room > 0) {
            // The file is read outside the lock so that the reader never waits for the disk.
            int got = rom_read(fd->fin, fd->loaderStaging, room);
            if (got < 0) {
                loaderPause(fd);
                break;
            }
            {
                std::lock_guard<std::mutex> lock(fd->loaderLock);
                std::memcpy(fd->loaderBuffer + fd->loaderPos, fd->loaderStaging, (size_t)got);
                fd->loaderPos += got;
            }
            // At the end of the file there is nothing to wait for: the reader may take the
            // last bytes and find the end at once.
            if (got == 0 || rom_eof(fd->fin) > 0)
                break;
            loaderPause(fd);
        } else {
            loaderPause(fd);
        }
    }
    {
        std::lock_guard<std::mutex> lock(fd->loaderLock);
        fd->loadFinished = 1;
    }
    loaderOwner.store(nullptr);
    return nullptr;
}

int mp3_copyBuffer(mp3_stream_t *fd, void *buffer, int size) {
    int n = size < fd->outputPos ? size : fd->outputPos;
    std::memcpy(buffer, fd->outputBuffer, (size_t)n);
    std::memmove(fd->outputBuffer, fd->outputBuffer + n, (size_t)(fd->outputPos - n));
    fd->outputPos -= n;
    return n;
}

// Takes up to ROOM bytes from the loader's buffer into DEST, waiting for the loader when it
// has none yet. Returns 0 once the loader has stopped and everything it read is taken.
int takeFromLoader(mp3_stream_t *fd, unsigned char *dest, int room) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(fd->loaderLock);
            if (fd->loaderPos > 0) {
                int got = room < fd->loaderPos ? room : fd->loaderPos;
                std::memcpy(dest, fd->loaderBuffer, (size_t)got);
                std::memmove(fd->loaderBuffer, fd->loaderBuffer + got,
                             (size_t)(fd->loaderPos - got));
                fd->loaderPos -= got;
                return got;
            }
            if (fd->loadFinished)
                return 0;
        }
        // The loader reads at least every 70 ms; a millisecond's sleep keeps the reader from
        // spinning meanwhile.
        usleep(1000);
    }
}

enum InputResult { INPUT_END, INPUT_DELIVER, INPUT_DECODE };

// Tops up libmad's input. REMAINING is the count of undecoded bytes before the step.
InputResult inputStep(mp3_stream_t *fd, int remaining, int size) {
    if (!fd->fin) {
        if (fd->Stream.error == MAD_ERROR_BUFLEN)
            return INPUT_END;
    } else {
        if (remaining > 0)
            std::memmove(fd->inputBuffer, fd->Stream.next_frame, (size_t)remaining);
        int room = MP3_INPUT_SIZE - remaining;
        int got = 0;
        if (fd->loaderStarted) {
            // The loader's position says nothing about what the reader still has to take:
            // the file is used up when the loader has stopped and its buffer is empty.
            got = takeFromLoader(fd, fd->inputBuffer + remaining, room);
        } else if (!rom_eof(fd->fin)) {
            got = rom_read(fd->fin, fd->inputBuffer + remaining, room);
            if (got < 0)
                got = 0;
        }
        int length = remaining + got;
        if (got == 0) {
            rom_close(fd->fin);
            fd->fin = nullptr;
            // libmad decodes a frame only with MAD_BUFFER_GUARD bytes behind it: the file's
            // last frame gets zeros.
            std::memset(fd->inputBuffer + length, 0, MAD_BUFFER_GUARD);
            fd->guard = fd->inputBuffer + length;
            length += MAD_BUFFER_GUARD;
        }
        mad_stream_buffer(&fd->Stream, fd->inputBuffer, (unsigned long)length);
        fd->Stream.error = MAD_ERROR_NONE;
    }
    if (remaining < kRefillBelow && fd->outputPos >= size)
        return INPUT_DELIVER;
    return INPUT_DECODE;
}

int readPiece(mp3_stream_t *fd, unsigned char *buffer, int size) {
    for (;;) {
        int remaining =
            fd->Stream.next_frame ? (int)(fd->Stream.bufend - fd->Stream.next_frame) : 0;
        if (fd->outputPos >= 2 * size)
            return mp3_copyBuffer(fd, buffer, size);
        if (fd->outputPos > 0 && !fd->fin && fd->Stream.error == MAD_ERROR_BUFLEN)
            return mp3_copyBuffer(fd, buffer, size); // the stream's last piece
        if (!fd->Stream.buffer || fd->Stream.error == MAD_ERROR_BUFLEN ||
            remaining < kRefillBelow) {
            InputResult r = inputStep(fd, remaining, size);
            if (r == INPUT_END)
                return -1;
            if (r == INPUT_DELIVER)
                return mp3_copyBuffer(fd, buffer, size);
        }
        if (mad_frame_decode(&fd->Frame, &fd->Stream) != 0) {
            if (MAD_RECOVERABLE(fd->Stream.error)) {
                // The zeros behind the last frame are no frame: not worth a line.
                if (fd->Stream.error == MAD_ERROR_LOSTSYNC && fd->guard &&
                    fd->Stream.this_frame == fd->guard)
                    continue;
                std::printf("Error: recoverable frame level error (%s)\n",
                            mad_stream_errorstr(&fd->Stream));
                continue;
            }
            if (fd->Stream.error == MAD_ERROR_BUFLEN)
                continue;
            std::printf("Error: unrecoverable frame level error (%s).\n",
                        mad_stream_errorstr(&fd->Stream));
            return -1;
        }
        mad_synth_frame(&fd->Synth, &fd->Frame);
        int n = fd->Synth.pcm.length;
        if (n == 0)
            continue;
        if (fd->outputPos + 4 * n > MP3_OUTPUT_SIZE - 1) {
            std::printf("Error: out of mp3 output buffer.\n");
            return -1;
        }
        if (!fd->samplerate)
            fd->samplerate = (int)fd->Synth.pcm.samplerate;
        convertToPCM(&fd->Synth.pcm, (short *)(fd->outputBuffer + fd->outputPos));
        fd->outputPos += 4 * n;
    }
}

} // namespace

unsigned long prng(unsigned long state) {
    return (unsigned long)(uint32_t)((uint32_t)state * 0x0019660Du + 0x3C6EF35Fu);
}

namespace {

// One step of the quantiser. Inlined into the conversion loop with BITS a constant, it
// compiles to straight code that keeps the state in registers.
inline __attribute__((always_inline)) short ditherStep(unsigned int bits, mad_fixed_t sample,
                                                       audio_dither &dither) {
    // 32-bit two's complement throughout: the sums are formed unsigned, where wrapping is
    // defined, and read back as signed.
    auto wrap = [](uint32_t v) { return (int32_t)v; };
    const unsigned int scalebits = MAD_F_FRACBITS + 1 - bits;
    const uint32_t mask = (1u << scalebits) - 1;
    const int32_t maxValue = MAD_F_ONE - 1;
    const int32_t minValue = -MAD_F_ONE;

    sample = wrap((uint32_t)sample + (uint32_t)dither.error[0] - (uint32_t)dither.error[1] +
                  (uint32_t)dither.error[2]);
    dither.error[2] = dither.error[1];
    dither.error[1] = dither.error[0] / 2;

    int32_t output = wrap((uint32_t)sample + (1u << (scalebits - 1)));

    uint32_t random = (uint32_t)prng((uint32_t)dither.random);
    output = wrap((uint32_t)output + (random & mask) - ((uint32_t)dither.random & mask));
    dither.random = (mad_fixed_t)random;

    if (output > maxValue) {
        output = maxValue;
        if (sample > maxValue)
            sample = maxValue;
    } else if (output < minValue) {
        output = minValue;
        if (sample < minValue)
            sample = minValue;
    }
    output = wrap((uint32_t)output & ~mask);
    dither.error[0] = wrap((uint32_t)sample - (uint32_t)output);
    // A whole multiple of the step: the division is exact.
    return (short)(output / (int32_t)(1u << scalebits));
}

} // namespace

short audio_linear_dither(unsigned int bits, mad_fixed_t sample, audio_dither *dither) {
    return ditherStep(bits, sample, *dither);
}

void convertToPCM(struct mad_pcm *pcm, short *buffer) {
    // The shared states in locals for the frame: nothing else touches them meanwhile.
    audio_dither left = left_dither;
    const unsigned int n = pcm->length;
    if (pcm->channels == 2) {
        audio_dither right = right_dither;
        for (unsigned int i = 0; i < n; i++) {
            buffer[2 * i] = ditherStep(16, pcm->samples[0][i], left);
            buffer[2 * i + 1] = ditherStep(16, pcm->samples[1][i], right);
        }
        right_dither = right;
    } else {
        for (unsigned int i = 0; i < n; i++)
            buffer[2 * i] = buffer[2 * i + 1] = ditherStep(16, pcm->samples[0][i], left);
    }
    left_dither = left;
}

mp3_stream_t *mp3_open(const char *filename) {
    mp3_stream_t *fd = new (std::nothrow) mp3_stream_t();
    if (!fd)
        return nullptr;
    fd->fin = rom_open(filename, "rb");
    if (!fd->fin) {
        std::printf("Error: Cannot open file \"%s\".\n", filename);
        delete fd;
        return nullptr;
    }
    fd->fast = rom_isFast(fd->fin);
    // Measured now: once a loader reads the file, its position belongs to the loader.
    long pos = rom_tell(fd->fin);
    rom_seek(fd->fin, 0, SEEK_END);
    fd->fileLength = rom_tell(fd->fin);
    rom_seek(fd->fin, (int)pos, SEEK_SET);
    // A second file that is not in memory is read directly while another one's loader runs.
    mp3_stream_t *none = nullptr;
    if (!fd->fast && loaderOwner.compare_exchange_strong(none, fd)) {
        if (LWP_CreateThread(&audioThread, mp3_loaderThread, fd, audioStack, sizeof audioStack,
                             80) == 0)
            fd->loaderStarted = 1;
        else
            loaderOwner.store(nullptr);
    }
    mad_stream_init(&fd->Stream);
    mad_frame_init(&fd->Frame);
    mad_synth_init(&fd->Synth);
    return fd;
}

int mp3_read(mp3_stream_t *fd, void *buffer, int size) {
    if ((unsigned)size > 8192) {
        if (size < 0)
            return 0;
        int total = 0;
        for (int offset = 0; offset < size; offset += kPiece) {
            int piece = size - offset < kPiece ? size - offset : kPiece;
            int r = mp3_read(fd, (unsigned char *)buffer + offset, piece);
            if (r <= 0)
                break;
            total += r;
        }
        return total;
    }
    return readPiece(fd, (unsigned char *)buffer, size);
}

int mp3_getFilesize(mp3_stream_t *fd) {
    long long estimate = 12LL * fd->fileLength - 6143;
    return estimate > INT_MAX ? INT_MAX : (int)estimate;
}

int mp3_getSamplerate(mp3_stream_t *fd) {
    return fd->samplerate;
}

void mp3_close(mp3_stream_t *fd) {
    if (fd->loaderStarted) {
        // The loader reads through fin and writes into the stream: wait until it has let go.
        fd->stopLoader.store(1);
        while (loaderOwner.load() == fd)
            usleep(1000);
    }
    if (fd->fin) {
        rom_close(fd->fin);
        fd->fin = nullptr;
    }
    mad_frame_finish(&fd->Frame);
    mad_stream_finish(&fd->Stream);
    delete fd;
}
