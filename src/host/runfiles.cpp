#include "runfiles.h"

#include "hostfile.h"
#include "options.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void RunFiles::setCard(int slot, const std::string &dir, unsigned sectorSize) {
    cards_[slot].reset();
    if (dir.empty())
        return;
    cards_[slot] = std::make_unique<FolderCardStore>(dir, sectorSize, stored_);
}

KitCardStore *RunFiles::card(int slot, const std::function<std::string()> &folder) {
    if (slot != CARD_SLOTA && slot != CARD_SLOTB)
        return nullptr;
    // Slot B holds the player's card folder, slot A no card unless a test inserts one.
    if (!cardsChosen_) {
        cardsChosen_ = true;
        setCard(CARD_SLOTB, folder(), 8192);
    }
    return cards_[slot].get();
}

// The standard open of a host system also opens folders, FIFOs and devices; the console's
// devices open files only. A folder would read as an empty file, a FIFO hang the game and a
// device read without end, so only regular files open.
FILE *RunFiles::openFile(const char *path, const char *mode) {
    int flags;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    int fd = hostfile::openRegular(path, flags);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

FILE *RunFiles::openHostFile(const std::string &hostDir, const char *name, const char *mode) {
    const bool level = std::strncmp(name, "levels/", 7) == 0 && mode[0] == 'r' &&
                       std::strchr(mode, '+') == nullptr;
    if (level) {
        auto held = held_.find(name);
        if (held != held_.end() && !held->second.empty())
            return fmemopen(held->second.data(), held->second.size(), "rb");
    }
    FILE *f = openFile((hostDir + "/" + name).c_str(), mode);
    // A player's own levels are kept in the data folder's levels/; the host folder's come first.
    const std::string data = level ? hostfile::dataDir() : std::string();
    if (!f && errno == ENOENT && !data.empty())
        f = openFile((data + "/" + name).c_str(), mode);
    return f;
}

void RunFiles::hold(const std::string &name, const std::vector<uint8_t> &file) {
    if (file.empty())
        held_.erase(name);
    else
        held_[name] = file;
}

bool RunFiles::saveLevel(const std::vector<uint8_t> &file, const std::string &path, bool data,
                         std::string &where, std::string &error) {
    const std::string dir = hostfile::dataDir();
    if (data && dir.empty()) {
        error = "there is no data folder (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    where = data ? dir + "/" + path : path;
    // A level of the data folder: its folder is made the first time.
    if (!dir.empty() && where.rfind(dir + "/", 0) == 0) {
        const std::string folder = where.substr(0, where.find_last_of('/'));
        if (!hostfile::makeDirs(folder)) {
            error = "cannot make " + hostfile::printable(folder) + ": " + std::strerror(errno);
            return false;
        }
    }
    std::string why;
    if (!hostfile::replaceFile(where, file.data(), file.size(), why)) {
        error = "cannot write " + hostfile::printable(where) + ": " + why;
        return false;
    }
    return true;
}

bool RunFiles::folderHas(const std::string &hostDir, const std::string &name) {
    const std::string dir = hostfile::dataDir();
    return (!dir.empty() && access((dir + "/" + name).c_str(), F_OK) == 0) ||
           access((hostDir + "/" + name).c_str(), F_OK) == 0;
}

bool RunFiles::saveNewLevel(const std::vector<uint8_t> &file, const std::string &path, bool &taken,
                            std::string &error) {
    taken = false;
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!hostfile::makeDirs(dir)) {
        error = "cannot make " + hostfile::printable(dir) + ": " + std::strerror(errno);
        return false;
    }
    if (!hostfile::writeNewFile(path, file.data(), file.size())) {
        taken = errno == EEXIST;
        error = "cannot write " + hostfile::printable(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
