#include "mp3loader.h"

#include "kit/ogc.h"

#include <chrono>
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
const std::chrono::milliseconds kLoaderPause(70);

// Reads up to SIZE bytes of the stream's frames into BUFFER: the file less the tags around its
// frames. 0 at their end, -1 on an error.
int readFrames(mp3_stream_t *fd, unsigned char *buffer, int size) {
    if (size > fd->dataLeft)
        size = (int)fd->dataLeft;
    if (size <= 0)
        return 0;
    int got = rom_read(fd->fin, buffer, size);
    if (got > 0)
        fd->dataLeft -= got;
    return got;
}

// The loader's pause between reads, cut short when the reader waits for bytes the loader has
// room for, or when the stream is being closed.
void loaderPause(mp3_stream_t *fd) {
    std::unique_lock<std::mutex> lock(fd->loaderLock);
    fd->loaderWake.wait_for(lock, kLoaderPause, [fd] {
        return fd->stopLoader.load() || (fd->readerWaiting && fd->loaderPos < MP3_LOADER_SIZE);
    });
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
            int got = readFrames(fd, fd->loaderStaging, room);
            if (got < 0)
                break;
            {
                std::lock_guard<std::mutex> lock(fd->loaderLock);
                std::memcpy(fd->loaderBuffer + fd->loaderPos, fd->loaderStaging, (size_t)got);
                fd->loaderPos += got;
            }
            fd->loaderWake.notify_all();
            // At the end of the file there is nothing to wait for: the reader may take the
            // last bytes and find the end at once.
            if (got == 0 || fd->dataLeft == 0 || rom_eof(fd->fin) > 0)
                break;
        }
        loaderPause(fd);
    }
    {
        std::lock_guard<std::mutex> lock(fd->loaderLock);
        fd->loadFinished = 1;
    }
    fd->loaderWake.notify_all();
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

// Takes ROOM bytes from the loader's buffer into DEST, waiting for the loader while it has not
// read them yet; fewer only at the end of the file. The loader does not pause while the reader
// waits, so the wait is the file system's alone, and the input libmad gets is cut the same way
// in every run.
int takeFromLoader(mp3_stream_t *fd, unsigned char *dest, int room) {
    std::unique_lock<std::mutex> lock(fd->loaderLock);
    int taken = 0;
    while (taken < room) {
        if (fd->loaderPos > 0) {
            int got = room - taken < fd->loaderPos ? room - taken : fd->loaderPos;
            std::memcpy(dest + taken, fd->loaderBuffer, (size_t)got);
            std::memmove(fd->loaderBuffer, fd->loaderBuffer + got, (size_t)(fd->loaderPos - got));
            fd->loaderPos -= got;
            taken += got;
            continue;
        }
        if (fd->loadFinished)
            break;
        fd->readerWaiting = 1;
        fd->loaderWake.notify_all();
        fd->loaderWake.wait(lock, [fd] { return fd->loaderPos > 0 || fd->loadFinished; });
        fd->readerWaiting = 0;
    }
    return taken;
}

// Says how many recoverable errors followed the first one printed, once.
void reportMoreErrors(mp3_stream_t *fd) {
    if (fd->errorsSeen > 1)
        std::printf("Error: recoverable frame level error (%d more in \"%s\")\n",
                    fd->errorsSeen - 1, fd->name.c_str());
    fd->errorsSeen = 0;
}

// Gives up on this call: what was decoded, then silence for the rest of SIZE.
int giveUp(mp3_stream_t *fd, unsigned char *buffer, int size) {
    int n = mp3_copyBuffer(fd, buffer, size);
    std::memset(buffer + n, 0, (size_t)(size - n));
    return size;
}

enum InputResult { INPUT_END, INPUT_DELIVER, INPUT_DECODE };

// Tops up libmad's input. REMAINING is the count of undecoded bytes before the step; FED grows
// by the bytes added.
InputResult inputStep(mp3_stream_t *fd, int remaining, int size, long &fed) {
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
        } else {
            got = readFrames(fd, fd->inputBuffer + remaining, room);
            if (got < 0)
                got = 0;
        }
        fed += got;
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
    long fed = 0; // input added in this call since its last decoded frame
    for (;;) {
        int remaining =
            fd->Stream.next_frame ? (int)(fd->Stream.bufend - fd->Stream.next_frame) : 0;
        if (fd->outputPos >= 2 * size)
            return mp3_copyBuffer(fd, buffer, size);
        if (fd->outputPos > 0 && !fd->fin && fd->Stream.error == MAD_ERROR_BUFLEN)
            return mp3_copyBuffer(fd, buffer, size); // the stream's last piece
        if (!fd->Stream.buffer || fd->Stream.error == MAD_ERROR_BUFLEN ||
            remaining < kRefillBelow) {
            // Input without frames (a damaged or foreign file) is decoded a bounded share
            // at a time, so that a call never keeps the mixer long.
            if (fed >= kMp3JunkPerRead && fd->fin)
                return giveUp(fd, buffer, size);
            InputResult r = inputStep(fd, remaining, size, fed);
            if (r == INPUT_END) {
                reportMoreErrors(fd);
                return -1;
            }
            if (r == INPUT_DELIVER)
                return mp3_copyBuffer(fd, buffer, size);
        }
        if (mad_frame_decode(&fd->Frame, &fd->Stream) != 0) {
            if (MAD_RECOVERABLE(fd->Stream.error)) {
                // The zeros behind the last frame are no frame: not worth a line.
                if (fd->Stream.error == MAD_ERROR_LOSTSYNC && fd->guard &&
                    fd->Stream.this_frame == fd->guard)
                    continue;
                // The first error of a file in full; the others are counted, and said at
                // its end.
                if (fd->errorsSeen++ == 0)
                    std::printf("Error: recoverable frame level error (%s)\n",
                                mad_stream_errorstr(&fd->Stream));
                continue;
            }
            if (fd->Stream.error == MAD_ERROR_BUFLEN)
                continue;
            reportMoreErrors(fd);
            std::printf("Error: unrecoverable frame level error (%s).\n",
                        mad_stream_errorstr(&fd->Stream));
            return -1;
        }
        fed = 0;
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

// The size of the ID3v2 tag whose 10-byte header is HEAD, header and footer included, or 0 when
// HEAD starts none. Its size is four 7-bit bytes, most significant first.
long id3v2Size(const unsigned char *head) {
    if (std::memcmp(head, "ID3", 3) != 0 || head[3] == 0xFF || head[4] == 0xFF ||
        (head[6] | head[7] | head[8] | head[9]) & 0x80)
        return 0;
    long size = (long)head[6] << 21 | (long)head[7] << 14 | (long)head[8] << 7 | head[9];
    const bool footer = head[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

// Narrows [START, END) of the file FIN to its frames: past the ID3v2 tags in front (cover art
// and all), before an APE tag and an ID3v1 tag behind. A tag that claims more than the file
// has ends the frames there.
void framesWithinTags(rom_stream_t *fin, long &start, long &end) {
    unsigned char head[32];
    for (;;) {
        rom_seek(fin, (int)start, SEEK_SET);
        if (end - start < 10 || rom_read(fin, head, 10) != 10)
            break;
        long tag = id3v2Size(head);
        if (tag == 0)
            break;
        start = tag > end - start ? end : start + tag;
    }
    if (end - start >= 128) {
        rom_seek(fin, (int)(end - 128), SEEK_SET);
        if (rom_read(fin, head, 3) == 3 && std::memcmp(head, "TAG", 3) == 0)
            end -= 128;
    }
    if (end - start >= 32) {
        // An APE tag's footer: "APETAGEX", version, the size of the tag without its header,
        // items, flags (bit 31: it has a header too), all little-endian.
        rom_seek(fin, (int)(end - 32), SEEK_SET);
        if (rom_read(fin, head, 32) == 32 && std::memcmp(head, "APETAGEX", 8) == 0) {
            auto le32 = [&head](int at) {
                return (unsigned long)head[at] | (unsigned long)head[at + 1] << 8 |
                       (unsigned long)head[at + 2] << 16 | (unsigned long)head[at + 3] << 24;
            };
            unsigned long size = le32(12) + (le32(20) & 0x80000000ul ? 32 : 0);
            if (size >= 32 && size <= (unsigned long)(end - start))
                end -= (long)size;
        }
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
    fd->name = filename;
    fd->fast = rom_isFast(fd->fin);
    // Measured now: once a loader reads the file, its position belongs to the loader.
    rom_seek(fd->fin, 0, SEEK_END);
    fd->fileLength = rom_tell(fd->fin);
    long start = 0, end = fd->fileLength;
    framesWithinTags(fd->fin, start, end);
    rom_seek(fd->fin, (int)start, SEEK_SET);
    fd->dataLeft = end - start;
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
        {
            std::lock_guard<std::mutex> lock(fd->loaderLock);
            fd->stopLoader.store(1);
        }
        fd->loaderWake.notify_all();
        while (loaderOwner.load() == fd)
            usleep(1000);
    }
    reportMoreErrors(fd);
    if (fd->fin) {
        rom_close(fd->fin);
        fd->fin = nullptr;
    }
    mad_frame_finish(&fd->Frame);
    mad_stream_finish(&fd->Stream);
    delete fd;
}
