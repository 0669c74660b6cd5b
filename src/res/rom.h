// The built-in file table: every data file of the game, linked into the program, read like a
// file. A name that is not built in is opened under "host:" instead.
#pragma once

#include <cstdio>

typedef struct rom_entry {
    unsigned char filename[200];
    const unsigned char *start;
    int size;
} rom_entry_t;

typedef struct rom_stream {
    rom_entry_t *file;
    FILE *fin;
    int pos;
} rom_stream_t;

// Entries in stored order, then a terminator with an empty name and a null start.
extern rom_entry_t rom_files[];
extern const int rom_file_count;

extern "C" {
rom_stream_t *rom_open(const char *filename, const char *mode);
int rom_read(rom_stream_t *fd, void *buffer, int size);
int rom_seek(rom_stream_t *fd, int offset, int whence);
long rom_tell(rom_stream_t *fd);
int rom_eof(rom_stream_t *fd);
int rom_isFast(rom_stream_t *fd);
int rom_close(rom_stream_t *fd);
}

// Fills start and size of every entry from the linked-in data (generated with the table).
void rom_fill_table(void);
