#include "fuzz_support.h"

#include "audio/audio.h"
#include "game/board.h"
#include "host/testing.h"
#include "kit/ogc.h"
#include "wii/gamecubegraphic.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace fuzz {

const support::TempDir &workDir() {
    static const support::TempDir dir;
    return dir;
}

void startHeadlessGame() {
    // The game's own start-up of a headless run: as nothing looks at its frames, the drawing
    // calls are made and kept but no picture is composed, which would take most of the time.
    std::string hostDir = "--host-dir=" + workDir().path();
    const char *args[] = {"quenora", "--headless", "--frames=1000000000", hostDir.c_str()};
    if (HOST_Start(4, (char **)args, nullptr) != -1)
        std::abort();
    HOST_SetCard(CARD_SLOTA, "");
    HOST_SetCard(CARD_SLOTB, "");
    if (!vmode)
        gamecubeInitGraphic();
    if (!Board::getFont())
        Board::initialize();
}

void gameFrame(Board &board, unsigned buttons, bool draw) {
    HOST_SetTestButtons(buttons, 0);
    if (draw || board.pause) {
        // The game loop's frame; paused, it draws only the open menu.
        board.checkCollisions();
        board.paint();
        board.checkLevelFinish();
    } else {
        board.playFrame((int)buttons);
    }
    stopEffects();
}

void playSound(const char *name, int loadData) {
    sound_t sound{};
    std::snprintf(sound.filename, sizeof sound.filename, "%s", name);
    sound.loadData = loadData;
    sound.volume = 2;
    loadSound(&sound);
    play_t piece{&sound, 0, nullptr};
    static unsigned char block[AUDIO_BLOCK_SIZE];
    while (readData(&piece, block, sizeof block) > 0) {
    }
    resetData(&piece);
    readData(&piece, block, sizeof block);
    unloadSound(&sound);
}

void writeInput(const std::string &name, const uint8_t *data, size_t size) {
    // Plain system calls: this runs once an execution, and the folders exist already.
    int fd = open(workDir().file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        workDir().write(name, std::string((const char *)data, size)); // makes the folders
        return;
    }
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            std::abort(); // the folder is gone or full: nothing sensible is tested any more
        done += (size_t)n;
    }
    close(fd);
}

MemoryFile::MemoryFile(const char *name, const uint8_t *data, size_t size) {
    // The table is filled on the first open; a name that is not built in would be looked for
    // among the host's files, so a built-in one is opened.
    rom_close(rom_open((const char *)rom_files[0].filename, "rb"));
    for (int i = 0; i < rom_file_count; i++)
        if (std::strcmp((const char *)rom_files[i].filename, name) == 0)
            std::abort(); // a built-in name: the table would give its own file
    if (std::strlen(name) >= sizeof entry->filename || size > 0x7fffffff)
        std::abort();
    entry = &rom_files[rom_file_count - 1];
    lent = *entry;
    std::snprintf((char *)entry->filename, sizeof entry->filename, "%s", name);
    // A null start ends the table: an empty input still needs somewhere to point.
    static const unsigned char nothing = 0;
    entry->start = size > 0 ? data : &nothing;
    entry->size = (int)size;
}

MemoryFile::~MemoryFile() {
    *entry = lent;
}

void fixPngCrcs(uint8_t *data, size_t size) {
    const size_t signature = 8;
    auto be32 = [](const uint8_t *p) {
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    };
    // A chunk: length, type, the data, and the CRC of type and data.
    for (size_t at = signature; at + 12 <= size;) {
        uint32_t length = be32(data + at);
        if (length > size - at - 12)
            break;
        uLong crc = crc32(0L, data + at + 4, (uInt)length + 4);
        uint8_t *out = data + at + 8 + length;
        for (int k = 0; k < 4; k++)
            out[k] = (uint8_t)(crc >> (24 - 8 * k));
        at += 12 + (size_t)length;
    }
}

size_t mutatePng(uint8_t *data, size_t size, size_t maxSize, size_t skip) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (size > skip)
        fixPngCrcs(data + skip, size - skip);
    return size;
}

} // namespace fuzz
