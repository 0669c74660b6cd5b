#include "bmpreader.h"

#include "imagelimits.h"
#include "rom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const size_t headerBytes = 14;
const size_t infoBytes = 40;
const uint32_t magentaKey = 0xFF00FF;

// Reads until `size` bytes have arrived; false when the file ends or fails first.
bool readFully(rom_stream_t *fd, void *buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        int n = rom_read(fd, (char *)buffer + got, (int)(size - got));
        if (n <= 0)
            return false;
        got += (size_t)n;
    }
    return true;
}

uint16_t le16(const unsigned char *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}
uint32_t le32(const unsigned char *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The headers are read as bytes and unpacked field by field: the structs have padding after
// `sig`, and the file is little-endian whatever the machine is.
void unpackHeader(const unsigned char *p, bmp_header_t &hd) {
    hd.sig[0] = (char)p[0];
    hd.sig[1] = (char)p[1];
    hd.file_size = le32(p + 2);
    hd.reserved = le32(p + 6);
    hd.data_offset = le32(p + 10);
}

void unpackInfo(const unsigned char *p, bmp_iheader_t &ih) {
    ih.size = le32(p);
    ih.width = le32(p + 4);
    ih.height = le32(p + 8);
    ih.planes = le16(p + 12);
    ih.bpp = le16(p + 14);
    ih.comp = le32(p + 16);
    ih.image_size = le32(p + 20);
    ih.x_pixels_per_m = le32(p + 24);
    ih.y_pixels_per_m = le32(p + 28);
    ih.colors_used = le32(p + 32);
    ih.colors_important = le32(p + 36);
}

} // namespace

uint32_t *readbmp(const char *filename, uint16_t *w, uint16_t *h, uint32_t *buffer) {
    rom_stream_t *fd = rom_open(filename, "rb");
    if (!fd) {
        std::fprintf(stderr, "ERROR: failed to load file:'%s'\n", filename);
        return nullptr;
    }
    unsigned char raw[infoBytes];
    bmp_header_t hd;
    if (!readFully(fd, raw, headerBytes)) {
        std::fprintf(stderr, "ERROR: failed to read bmp_header_t structure from file:'%s'\n",
                     filename);
        rom_close(fd);
        return nullptr;
    }
    unpackHeader(raw, hd);
    bmp_iheader_t ih;
    if (!readFully(fd, raw, infoBytes)) {
        std::fprintf(stderr, "ERROR: failed to read bmp_iheader_t structure from file:'%s'\n",
                     filename);
        rom_close(fd);
        return nullptr;
    }
    unpackInfo(raw, ih);

    // A negative height marks rows stored top-down. Sizes must fit the 16-bit results and
    // stay below the largest image the loaders take.
    bool topDown = (int32_t)ih.height < 0;
    uint32_t rows = topDown ? 0u - ih.height : ih.height;
    if (hd.sig[0] != 'B' || hd.sig[1] != 'M' || ih.size != 40 || ih.planes != 1 || ih.bpp != 24 ||
        ih.comp != 0 || ih.width > 0xFFFF || rows > 0xFFFF) {
        std::fputs("ERROR: only valid 24-bit BMP files are supported by this tool\n", stderr);
        rom_close(fd);
        return nullptr;
    }
    if (ih.width > imagelimits::kMaxSide || rows > imagelimits::kMaxSide) {
        std::fprintf(stderr, "ERROR: image of %u x %u pixels is too large in file:'%s'\n", ih.width,
                     rows, filename);
        rom_close(fd);
        return nullptr;
    }
    *w = (uint16_t)ih.width;
    *h = (uint16_t)rows;
    size_t width = ih.width;
    size_t rowBytes = width * 3;
    // Each row is stored in a whole number of 4-byte units.
    size_t fill = (4 - rowBytes % 4) % 4;

    // The rows the file holds, found before any memory is taken for them: a header alone
    // may declare an image of gigabytes.
    long fileSize = -1;
    if (rom_seek(fd, 0, SEEK_END) == 0)
        fileSize = rom_tell(fd);
    if (rom_seek(fd, (int)hd.data_offset, SEEK_SET) != 0) {
        std::fprintf(stderr, "ERROR: failed to seek to begin of image data in file:'%s'\n",
                     filename);
        rom_close(fd);
        return nullptr;
    }
    if (fileSize >= 0 && rowBytes > 0) {
        long long room = (long long)fileSize - (long long)hd.data_offset;
        long long held = room < (long long)rowBytes
                             ? 0
                             : 1 + (room - (long long)rowBytes) / (long long)(rowBytes + fill);
        if (held < (long long)rows) {
            std::fprintf(stderr, "ERROR: failed to read row %d of image data in file:'%s'\n",
                         (int)held, filename);
            rom_close(fd);
            return nullptr;
        }
    }

    uint32_t *allocated = nullptr;
    if (!buffer) {
        size_t bytes = width * rows * 4;
        std::printf("buffer_size %zu bytes.\n", bytes);
        // Rounded up to whole 16-byte units, and never empty, as aligned_alloc wants.
        allocated = (uint32_t *)std::aligned_alloc(16, bytes ? (bytes + 15) & ~(size_t)15 : 16);
        if (!allocated) {
            rom_close(fd);
            return nullptr;
        }
        buffer = allocated;
    }
    unsigned char *row = (unsigned char *)std::malloc(rowBytes ? rowBytes : 1);
    if (!row) {
        std::free(allocated);
        rom_close(fd);
        return nullptr;
    }
    for (uint32_t r = 0; r < rows; r++) {
        unsigned char pad[3];
        // The last row's fill bytes may be left out by the writer; nothing is lost then.
        if (!readFully(fd, row, rowBytes) || (r + 1 < rows && !readFully(fd, pad, fill))) {
            std::fprintf(stderr, "ERROR: failed to read row %d of image data in file:'%s'\n",
                         (int)r, filename);
            std::free(row);
            std::free(allocated);
            rom_close(fd);
            return nullptr;
        }
        uint32_t *out = buffer + (size_t)(topDown ? r : rows - 1 - r) * width;
        for (size_t x = 0; x < width; x++) {
            const unsigned char *p = row + x * 3;
            uint32_t value = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            out[x] = value == magentaKey ? value : value | 0x80000000u;
        }
    }
    std::free(row);
    rom_close(fd);
    return buffer;
}
