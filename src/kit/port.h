// The kit's port: what the console kit asks of the host it runs on, and the few things the host
// may ask of the kit. On the console the hardware answers the kit; here the host run (src/host)
// does, through the one KitPort that kitPort() returns.
#pragma once

#include "ogc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A picture: 32-bit pixels 0xAARRGGBB (alpha unused, always opaque), rows top to bottom.
struct KitPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // A clear to fillColor that every pixel still owes: clears are done when the pixels are
    // next drawn on, copied or read (settle), so that frames nobody looks at skip them.
    bool fillOwed = false;
    uint32_t fillColor = 0;

    // Does the clear the picture owes, if any; call before drawing on, copying or reading it.
    void settle() {
        if (fillOwed) {
            std::fill(pixels.begin(), pixels.end(), fillColor);
            fillOwed = false;
        }
    }
    // Makes every pixel owe a clear to COLOR.
    void oweFill(uint32_t color) {
        fillOwed = true;
        fillColor = color;
    }
};

// A memory card's storage: its files by name. A call that fails prints one line saying why.
class KitCardStore {
  public:
    virtual ~KitCardStore() = default;
    virtual unsigned sectorSize() const = 0;
    // Makes the card ready for use; false (said why) when it cannot be.
    virtual bool mount() = 0;
    // Whether anything at all is stored under NAME (a file, a folder, a dangling link).
    virtual bool exists(const std::string &name) const = 0;
    // The size of the file NAME in bytes, or -1 when it is not a regular file.
    virtual long size(const std::string &name) const = 0;
    // Reads LEN bytes from OFFSET of NAME; what lies past its end reads as zeros.
    virtual bool read(const std::string &name, u8 *out, u32 len, u32 offset) const = 0;
    // Reads NAME whole, refusing one above LIMIT bytes.
    virtual bool readAll(const std::string &name, size_t limit, std::vector<u8> &data) const = 0;
    // Replaces NAME whole: a write that fails halfway leaves the old file.
    virtual bool replace(const std::string &name, const std::vector<u8> &data) = 0;
    // How messages name the file NAME (printable).
    virtual std::string describe(const std::string &name) const = 0;
};

class KitPort {
  public:
    virtual ~KitPort() = default;

    // The TV mode the console reports (VI_NTSC, VI_PAL or VI_MPAL).
    virtual u32 tvMode() const = 0;
    // The video interface is set up for pictures of WIDTH x HEIGHT: the host opens its output,
    // or leaves with a message when it cannot.
    virtual void openVideo(int width, int height) = 0;
    // Shows SHOWN (null before any frame buffer was handed over) and waits for the display's
    // next refresh.
    virtual void present(const KitPicture *shown) = 0;
    // A displayed frame ended with SHOWN on screen; GAMEREAD tells whether the game read the
    // controllers while building it. The host may end the run here.
    virtual void frameShown(KitPicture *shown, bool gameRead) = 0;
    // Whether the next frame's picture is composed: something will look at it. When not, the
    // drawing calls keep their state but touch no pixel.
    virtual bool composeNextFrame() const = 0;

    // The buttons of port 0 for the frame being built; asked once a frame.
    virtual void buttons(uint16_t &pad, uint32_t &wpad) = 0;
    virtual void rumble(bool on) = 0;

    // Starts a sound device that plays stereo 16-bit sample frames at RATE, taking them from
    // PULL on its own thread. False when there is none: the kit then plays the DMA on the frame
    // clock; ERROR says why, or is empty when silence is intended.
    virtual bool openSoundDevice(int rate, void (*pull)(int16_t *frames, int count),
                                 std::string &error) = 0;
    // Whether anything hears the sound the frame clock plays; when nothing does, the kit does
    // not play the DMA at all.
    virtual bool soundHeard() const = 0;
    // COUNT samples (stereo, interleaved) the DMA played, in order, or COUNT samples of silence
    // when SAMPLES is null; called with the DMA locked, from whichever thread plays it.
    virtual void soundPlayed(const int16_t *samples, size_t count) = 0;

    // The memory card in SLOT (CARD_SLOTA or CARD_SLOTB), or null when none is inserted.
    virtual KitCardStore *card(s32 slot) = 0;
    // Opens NAME under "host:" as openFile does: the host folder's file of that name; for a
    // level ("levels/levelN") also one the run holds (a level code's) and, when the host folder
    // has none, the data folder's.
    virtual FILE *openHostFile(const char *name, const char *mode) = 0;
    // Opens a file of the host system as fopen does, regular files only.
    virtual FILE *openFile(const char *path, const char *mode) = 0;

    // Ends the run with STATUS after writing every output of it.
    [[noreturn]] virtual void exit(int status) = 0;
    // Keeps the name of a kit call the game made, in order (see kitRecordCalls); called from
    // the audio interrupt's thread too.
    virtual void recordCall(const char *name) = 0;
};

// The kit's host. Defined by the host run, which every program of the kit links.
KitPort &kitPort();
// A run begins (again): the kit asks its host afresh whether the next frame is composed.
void kitStart();
// Makes every kit call the game makes reach KitPort::recordCall, or none.
void kitRecordCalls(bool on);

// Displayed frames a second in TVMODE: 50 in PAL, 60 otherwise.
inline int kitFramesPerSecond(u32 tvMode) {
    return tvMode == VI_PAL ? 50 : 60;
}

// The picture on screen now (the frame buffer last handed to the video interface), or null.
KitPicture *kitShownPicture();
// Sets the buttons every reading sees until the next displayed frame.
void kitSetButtons(uint16_t pad, uint32_t wpad);
// Plays COUNT sample frames of the audio DMA into FRAMES (stereo), as a sound device pulls them.
void kitPlayAudio(int16_t *frames, int count);
// The audio DMA's sample rate, in Hz.
int kitAudioRate();
// The card in SLOT was changed: the game must mount it again.
void kitCardChanged(s32 slot);
