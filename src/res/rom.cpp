/*
 * Serves file reads from a table held in memory and falls back to a stdio file for a name the
 * table lacks. rom_open makes that choice and the handle records it: exactly one of file and fin
 * is set, and later calls branch on it. pos counts only for table files, since stdio keeps its own
 * position. The table is filled by whichever call needs it first, and an entry with a null start
 * cannot be opened until rom_deliver supplies its bytes.
 */
#include "rom.h"

#include "kit/ogc.h"

#include <cstdlib>
#include <cstring>

static int rom_initialized = 0;

static void rom_initialize(void) {
    // Runs once, because filling writes every entry's start again and would undo a delivery.
    rom_fill_table();
    rom_initialized = -1;
}

static int rom_arrived = 0;

static rom_entry_t *rom_getFile(const char *filename) {
    // Exact, case-sensitive match; the first of two equal names wins, and an empty name finds
    // nothing.
    for (rom_entry_t *e = rom_files; e->filename[0] != 0; e++)
        if (std::strcmp((const char *)e->filename, filename) == 0)
            return e;
    return nullptr;
}

rom_stream_t *rom_open(const char *filename, const char *mode) {
    if (!rom_initialized)
        rom_initialize();
    FILE *fin = nullptr;
    rom_entry_t *entry = rom_getFile(filename);
    if (entry && !entry->start)
        return nullptr; // not here yet
    // Only this branch uses mode; table files are read-only whatever it says.
    if (!entry) {
        char hostfilename[200];
        std::snprintf(hostfilename, sizeof hostfilename, "host:%s", filename);
        fin = kit_fopen(hostfilename, mode);
        if (!fin)
            return nullptr;
    }
    rom_stream_t *fd = (rom_stream_t *)std::malloc(sizeof(rom_stream_t));
    if (!fd) {
        std::printf("Error: rom_open(): out of memory.\n");
        if (fin)
            std::fclose(fin);
        return nullptr;
    }
    fd->file = entry;
    fd->fin = fin;
    fd->pos = 0;
    return fd;
}

int rom_read(rom_stream_t *fd, void *buffer, int size) {
    if (!rom_initialized)
        rom_initialize();
    if (fd->fin)
        return size > 0 ? (int)std::fread(buffer, 1, (size_t)size, fd->fin) : 0;
    if (!fd->file)
        return -1;
    // Reading at the end of a built-in file gives -1, not 0: read loops rely on it.
    if (fd->pos >= fd->file->size)
        return -1;
    // Tested after the end check, so a read of 0 bytes gives 0 inside the file but -1 at its end.
    if (size <= 0)
        return size;
    if (!fd->file->start || fd->file->size < 0)
        return -2;
    // With size 100 and pos 60, a request for 50 copies 40 and leaves pos at 100; the next read
    // gives -1.
    int n = size < fd->file->size - fd->pos ? size : fd->file->size - fd->pos;
    std::memcpy(buffer, fd->file->start + fd->pos, (size_t)n);
    fd->pos += n;
    return n;
}

int rom_seek(rom_stream_t *fd, int offset, int whence) {
    if (!rom_initialized)
        rom_initialize();
    if (fd->fin)
        return std::fseek(fd->fin, offset, whence) == 0 ? 0 : -1;
    if (!fd->file)
        return -1;
    long pos;
    switch (whence) {
    case SEEK_SET:
        pos = offset;
        break;
    case SEEK_CUR:
        pos = (long)fd->pos + offset;
        break;
    case SEEK_END:
        pos = (long)fd->file->size + offset;
        break;
    default:
        return -1;
    }
    // Landing exactly on the end is allowed. Anything beyond is refused with pos unchanged, which
    // keeps the subtraction in rom_read from going negative.
    if (pos < 0 || pos > fd->file->size)
        return -1;
    fd->pos = (int)pos;
    return 0;
}

long rom_tell(rom_stream_t *fd) {
    if (!rom_initialized)
        rom_initialize();
    if (fd->fin)
        return std::ftell(fd->fin);
    if (fd->file)
        return fd->pos;
    return -1;
}

int rom_eof(rom_stream_t *fd) {
    int result = -1;
    // stdio reports the end only after a read has run into it, a table file as soon as pos reaches
    // size.
    if (fd->fin)
        result = std::feof(fd->fin) ? 1 : 0;
    else if (fd->file)
        result = fd->pos >= fd->file->size ? 1 : 0;
    return result;
}

int rom_isFast(rom_stream_t *fd) {
    return fd->file != nullptr ? 1 : 0;
}

int rom_close(rom_stream_t *fd) {
    if (!rom_initialized)
        rom_initialize();
    int result = -1;
    if (fd->fin) {
        result = std::fclose(fd->fin);
        fd->fin = nullptr;
    } else if (fd->file) {
        fd->file = nullptr;
        result = 0;
    }
    // The handle is freed whatever the result, so it must not be used again even after -1.
    std::free(fd);
    return result;
}

int rom_waiting(const char *filename) {
    if (!rom_initialized)
        rom_initialize();
    const rom_entry_t *entry = rom_getFile(filename);
    return entry && !entry->start ? 1 : 0;
}

int rom_arrivals(void) {
    return rom_arrived;
}

int rom_deliver(const char *filename, const unsigned char *data, int size) {
    if (!rom_initialized)
        rom_initialize();
    rom_entry_t *entry = filename ? rom_getFile(filename) : nullptr;
    if (!entry || entry->start || !data || size != entry->size)
        return -1;
    // The pointer is kept, not copied: later reads take their bytes straight from the caller's
    // memory.
    entry->start = data;
    rom_arrived++;
    return 0;
}
