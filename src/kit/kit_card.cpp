// Memory cards on the host: a card is a folder, its files are files of that folder with the
// card's sector size as their unit. Slot B is the player's card folder; slot A holds no card
// unless a test inserts one. Every write replaces the file whole (write aside, sync, rename),
// so a run killed in the middle of a save leaves the old or the new file, never a torn one.
#include "browser/web.h"
#include "host/host.h"
#include "host/hostfile.h"
#include "kit_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct CardSlot {
    std::string dir; // empty: no card
    u32 sectorSize = 8192;
    bool mounted = false;
    cardcallback detach = nullptr;
};

struct CardState {
    bool configured = false;
    CardSlot slots[2];
    std::string gameCode, company;
    std::vector<std::string> openFiles; // card_file.filenum indexes this
    std::set<std::string> warnedPaths;  // files already reported as not whole sectors
};

// The largest memory card holds 16 MiB; a bigger file in the card folder is not a card file.
constexpr long maxCardFileBytes = 16L << 20;

// One line with the host's reason for a card file that cannot be used.
void report(const char *what, const std::string &path) {
    std::printf("Memory card: cannot %s \"%s\": %s\n", what, hostfile::printable(path).c_str(),
                std::strerror(errno));
}

CardState &cards() {
    static CardState s;
    return s;
}

void configure() {
    CardState &c = cards();
    if (c.configured)
        return;
    c.configured = true;
    const std::string &dir = kit().opts.cardDir;
    c.slots[CARD_SLOTB].dir = dir.empty() ? hostfile::dataDir() : dir;
}

CardSlot *slot(s32 chn) {
    configure();
    if (chn != CARD_SLOTA && chn != CARD_SLOTB)
        return nullptr;
    return &cards().slots[chn];
}

// Card file names are short plain names: no folders, nothing hidden.
bool validName(const char *name) {
    size_t n = std::strlen(name);
    return n > 0 && n <= 32 && name[0] != '.' && std::strchr(name, '/') == nullptr;
}

long fileSize(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return (long)st.st_size;
}

// Whether anything at all lies at PATH (a file, a folder, a FIFO, a dangling link).
bool taken(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Reads LEN bytes from OFFSET of the regular file PATH; what lies past its end reads as zeros.
bool readPart(const std::string &path, u8 *out, u32 len, u32 offset) {
    int fd = hostfile::openRegular(path.c_str(), O_RDONLY);
    if (fd < 0) {
        report("read", path);
        return false;
    }
    u32 done = 0;
    while (done < len) {
        ssize_t n = pread(fd, out + done, len - done, (off_t)offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            report("read", path);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        done += (u32)n;
    }
    close(fd);
    std::memset(out + done, 0, len - done);
    return true;
}

bool readWhole(const std::string &path, std::vector<u8> &data) {
    std::string bytes, why;
    if (!hostfile::readRegular(path, (size_t)maxCardFileBytes, bytes, why)) {
        std::printf("Memory card: cannot read \"%s\": %s\n", hostfile::printable(path).c_str(),
                    why.c_str());
        return false;
    }
    data.assign(bytes.begin(), bytes.end());
    return true;
}

// Writes the file aside, syncs it and renames it over the old one.
bool replaceWhole(const std::string &dir, const std::string &path, const std::vector<u8> &data) {
    std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        report("write", path);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            report("write", path);
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += (size_t)n;
    }
    if (fsync(fd) != 0 || close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        report("write", path);
        unlink(tmp.c_str());
        return false;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    kitWebCardStored(); // in a browser, into its storage
    return true;
}

const std::string *openPath(card_file *file) {
    CardState &c = cards();
    if (!file || file->filenum < 0 || (size_t)file->filenum >= c.openFiles.size() ||
        c.openFiles[file->filenum].empty())
        return nullptr;
    return &c.openFiles[file->filenum];
}

s32 openFile(s32 chn, const std::string &path, long size, card_file *file) {
    CardState &c = cards();
    c.openFiles.push_back(path);
    file->chn = chn;
    file->filenum = (s32)c.openFiles.size() - 1;
    file->offset = 0;
    file->len = (s32)size;
    file->iblock = 0;
    return CARD_ERROR_READY;
}

} // namespace

void HOST_SetCard(int chn, const std::string &dir, unsigned sectorSize) {
    configure();
    CardSlot &s = cards().slots[chn == CARD_SLOTA ? CARD_SLOTA : CARD_SLOTB];
    s.dir = dir;
    s.sectorSize = sectorSize;
    s.mounted = false;
}

s32 CARD_Init(const char *gamecode, const char *company) {
    KIT_CALL("CARD_Init");
    configure();
    cards().gameCode = gamecode ? gamecode : "";
    cards().company = company ? company : "";
    return CARD_ERROR_READY;
}

s32 CARD_Mount(s32 chn, void *, cardcallback detach_cb) {
    KIT_CALL("CARD_Mount");
    CardSlot *s = slot(chn);
    if (!s || s->dir.empty())
        return CARD_ERROR_NOCARD;
    if (!hostfile::makeDirs(s->dir)) {
        report("use the card folder", s->dir);
        return CARD_ERROR_NOCARD;
    }
    s->mounted = true;
    s->detach = detach_cb;
    return CARD_ERROR_READY;
}

s32 CARD_Unmount(s32 chn) {
    KIT_CALL("CARD_Unmount");
    CardSlot *s = slot(chn);
    if (!s)
        return CARD_ERROR_NOCARD;
    s->mounted = false;
    cards().openFiles.clear();
    return CARD_ERROR_READY;
}

s32 CARD_GetSectorSize(s32 chn, u32 *sector_size) {
    CardSlot *s = slot(chn);
    if (!s || !s->mounted)
        return CARD_ERROR_NOCARD;
    *sector_size = s->sectorSize;
    return CARD_ERROR_READY;
}

s32 CARD_Create(s32 chn, const char *filename, u32 size, card_file *file) {
    KIT_CALL("CARD_Create");
    CardSlot *s = slot(chn);
    if (!s || !s->mounted)
        return CARD_ERROR_NOCARD;
    if (!validName(filename))
        return CARD_ERROR_FATAL_ERROR;
    std::string path = s->dir + "/" + filename;
    if (taken(path))
        return CARD_ERROR_EXIST;
    // Files take whole sectors.
    u32 sectors = (size + s->sectorSize - 1) / s->sectorSize;
    std::vector<u8> zeros((size_t)sectors * s->sectorSize, 0);
    if (!replaceWhole(s->dir, path, zeros))
        return CARD_ERROR_INSSPACE;
    // The card keeps the creator's codes beside the file.
    std::vector<u8> owner;
    std::string codes = cards().gameCode + " " + cards().company + "\n";
    owner.assign(codes.begin(), codes.end());
    replaceWhole(s->dir, path + ".owner", owner);
    return openFile(chn, path, (long)zeros.size(), file);
}

s32 CARD_Open(s32 chn, const char *filename, card_file *file) {
    KIT_CALL("CARD_Open");
    CardSlot *s = slot(chn);
    if (!s || !s->mounted)
        return CARD_ERROR_NOCARD;
    if (!validName(filename))
        return CARD_ERROR_NOFILE;
    std::string path = s->dir + "/" + filename;
    if (!taken(path))
        return CARD_ERROR_NOFILE;
    long size = fileSize(path);
    if (size < 0 || size > maxCardFileBytes) {
        std::printf("Memory card file \"%s\" is %s; it is left as it is.\n",
                    hostfile::printable(path).c_str(),
                    size < 0 ? "not a regular file" : "larger than a memory card");
        return CARD_ERROR_BROKEN;
    }
    if ((size == 0 || size % s->sectorSize != 0) && cards().warnedPaths.insert(path).second)
        std::printf("Memory card file \"%s\" has %ld bytes, not whole sectors of %u; the missing "
                    "part reads as zeros.\n",
                    hostfile::printable(path).c_str(), size, s->sectorSize);
    return openFile(chn, path, size, file);
}

s32 CARD_Read(card_file *file, void *buffer, u32 len, u32 offset) {
    KIT_CALL("CARD_Read");
    const std::string *path = openPath(file);
    if (!path)
        return CARD_ERROR_NOFILE;
    return readPart(*path, (u8 *)buffer, len, offset) ? CARD_ERROR_READY : CARD_ERROR_IOERROR;
}

s32 CARD_Write(card_file *file, void *buffer, u32 len, u32 offset) {
    KIT_CALL("CARD_Write");
    const std::string *path = openPath(file);
    CardSlot *s = file ? slot(file->chn) : nullptr;
    std::vector<u8> data;
    if (!path || !s)
        return CARD_ERROR_NOFILE;
    if (!readWhole(*path, data))
        return CARD_ERROR_IOERROR;
    if (data.size() < (size_t)offset + len)
        data.resize((size_t)offset + len, 0);
    std::memcpy(data.data() + offset, buffer, len);
    return replaceWhole(s->dir, *path, data) ? CARD_ERROR_READY : CARD_ERROR_IOERROR;
}

s32 CARD_Close(card_file *file) {
    KIT_CALL("CARD_Close");
    CardState &c = cards();
    if (file && file->filenum >= 0 && (size_t)file->filenum < c.openFiles.size())
        c.openFiles[file->filenum].clear();
    return CARD_ERROR_READY;
}
