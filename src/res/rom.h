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

// Entries in stored order, then a terminator with an empty name. An entry with a null start is a
// file that comes later (the web page fetches its large sounds while the title shows): its
// size is the one it must have, and it cannot be opened until it is delivered.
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

// Whether FILENAME is a built-in file that has not arrived yet.
int rom_waiting(const char *filename);
// How many files have arrived since the start: a change says to look at the waiting ones again.
int rom_arrivals(void);
// Hands over the file FILENAME waits for: SIZE bytes at DATA, which stay as they are from now
// on. 0 when taken; -1, with DATA still the caller's, when no such file waits or SIZE is not
// its size (a download cut short, or of another build).
int rom_deliver(const char *filename, const unsigned char *data, int size);
}

// Fills start and size of every entry from the linked-in data (generated with the table).
void rom_fill_table(void);
