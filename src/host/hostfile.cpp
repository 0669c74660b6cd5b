#include "hostfile.h"

#include "text.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace hostfile {

int openRegular(const char *path, int flags, int mode) {
    // Without O_NONBLOCK, opening a pipe that has no writer would hang before its type could be
    // checked.
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    int why = 0;
    if (fstat(fd, &st) != 0)
        why = errno;
    else if (!S_ISREG(st.st_mode))
        why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (why) {
        // The reason is set after close, which may change errno itself.
        close(fd);
        errno = why;
        return -1;
    }
    // Regular files never block; reads and writes go on as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

long readSome(int fd, void *buf, size_t len, int64_t offset) {
    for (;;) {
        const ssize_t n = offset < 0 ? read(fd, buf, len) : pread(fd, buf, len, (off_t)offset);
        if (n >= 0 || errno != EINTR)
            return (long)n;
    }
}

bool readPieces(const std::string &path, size_t limit,
                const std::function<bool(const char *, size_t)> &take, std::string &why,
                size_t *fileSize) {
    int fd = openRegular(path.c_str(), O_RDONLY);
    if (fd < 0) {
        why = errno == EINVAL ? "not a regular file" : std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fileSize)
        *fileSize = fstat(fd, &st) == 0 && st.st_size > 0 ? (size_t)st.st_size : 0;
    char buf[65536];
    size_t total = 0;
    for (;;) {
        const long n = readSome(fd, buf, sizeof buf);
        if (n < 0) {
            why = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        if (total + (size_t)n > limit) {
            why = "larger than " + std::to_string(limit) + " bytes";
            close(fd);
            return false;
        }
        total += (size_t)n;
        if (!take(buf, (size_t)n))
            break;
    }
    close(fd);
    return true;
}

bool readRegular(const std::string &path, size_t limit, std::string &data, std::string &why) {
    data.clear();
    bool sized = false;
    size_t size = 0;
    return readPieces(
        path, limit,
        [&](const char *piece, size_t n) {
            // Room for the whole file at once (when it fits the limit), so that a large one is
            // not copied as it grows.
            if (!sized && size <= limit)
                data.reserve(size);
            sized = true;
            data.append(piece, n);
            return true;
        },
        why, &size);
}

namespace {

// The most symbolic links a replace follows to its file, as many as Linux follows in a path.
const int kMaxLinks = 40;
// The write aside is ".NAME.XXXXXX" beside the file, NAME cut to this many bytes so that the
// aside's name fits wherever the file's does.
const size_t kAsideName = 200;
const size_t kAsideSuffix = 6;
// A write aside this many seconds old was left by a run killed while it saved: a run holds its
// aside only as long as writing, syncing and renaming it take.
const time_t kStaleAside = 3600;

std::string folderOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links from PATH to the file they end at, which need not be there yet. A
// relative link is read from its own folder. False with errno set (ELOOP for too many links).
bool followLinks(const std::string &path, std::string &target) {
    target = path;
    for (int links = 0;; links++) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0)
            return errno == ENOENT;
        if (!S_ISLNK(st.st_mode))
            return true;
        if (links == kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        char link[4096];
        ssize_t n = readlink(target.c_str(), link, sizeof link);
        if (n < 0)
            return false;
        if ((size_t)n == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        if (n == 0) {
            errno = ENOENT;
            return false;
        }
        const std::string to(link, (size_t)n);
        target = to.front() == '/' || target.find('/') == std::string::npos
                     ? to
                     : folderOf(target) + "/" + to;
    }
}

const char kAsideDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Makes a write aside of NAME in DIR under a name no other run holds: open with O_EXCL, so a
// name already there (another run's aside, or one left behind) is never opened, only tried
// again with other digits. The descriptor, or -1 with errno set.
int makeAside(const std::string &dir, const std::string &name, std::string &aside) {
    static std::atomic<uint64_t> made{0};
    for (int tries = 0; tries < 100; tries++) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t x = ((uint64_t)getpid() << 32) ^ (uint64_t)now.tv_sec ^
                     (uint64_t)now.tv_nsec * 0x9E3779B97F4A7C15ull ^
                     (made++ + 1) * 0xBF58476D1CE4E5B9ull;
        x ^= x >> 31;
        x *= 0x94D049BB133111EBull;
        x ^= x >> 29;
        std::string suffix;
        for (size_t i = 0; i < kAsideSuffix; i++, x /= 62)
            suffix += kAsideDigits[x % 62];
        aside = dir + "/." + name.substr(0, kAsideName) + "." + suffix;
        int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Removes the writes aside of NAME in DIR that runs killed while saving left, once they are
// old enough that no run still writes them. Only regular files named exactly as makeAside
// names them go.
void removeStaleAsides(const std::string &dir, const std::string &name) {
    DIR *folder = opendir(dir.c_str());
    if (!folder)
        return;
    const std::string prefix = "." + name.substr(0, kAsideName) + ".";
    const time_t now = time(nullptr);
    while (const dirent *entry = readdir(folder)) {
        const std::string found = entry->d_name;
        if (found.size() != prefix.size() + kAsideSuffix ||
            found.compare(0, prefix.size(), prefix) ||
            found.find_first_not_of(kAsideDigits, prefix.size()) != std::string::npos)
            continue;
        struct stat st;
        if (fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && now - st.st_mtime > kStaleAside)
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

bool writeAll(int fd, const void *data, size_t size) {
    const char *bytes = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Writes the SIZE bytes at DATA aside of the file NAME in DIR (makeAside), with the mode and
// owner of OLD when given, and syncs them. The aside's name, or false with errno set and nothing
// left behind.
bool writeAside(const std::string &dir, const std::string &name, const void *data, size_t size,
                const struct stat *old, std::string &aside) {
    int fd = makeAside(dir, name, aside);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data, size);
    if (ok && old) {
        // The old file's permission bits, and its owner where the host lets this run give it
        // (root can); another run keeps its own.
        const bool sameOwner = fchown(fd, old->st_uid, old->st_gid) == 0;
        (void)sameOwner;
        ok = fchmod(fd, old->st_mode & 07777) == 0;
    }
    if (ok)
        ok = fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        unlink(aside.c_str());
        errno = error;
    }
    return ok;
}

void syncFolder(const std::string &dir) {
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

} // namespace

bool replaceFile(const std::string &path, const void *data, size_t size, std::string &why) {
    auto fail = [&why](int error) {
        why = std::strerror(error);
        errno = error;
        return false;
    };
    std::string target;
    if (!followLinks(path, target))
        return fail(errno);
    struct stat old;
    const bool existed = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (existed && (old.st_mode & 0222) == 0) {
        // Made read-only on purpose: not written over, not even by root.
        why = "the file is read-only";
        errno = EACCES;
        return false;
    }
    const std::string dir = folderOf(target), name = nameOf(target);
    std::string aside;
    if (!writeAside(dir, name, data, size, existed ? &old : nullptr, aside))
        return fail(errno);
    if (rename(aside.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(aside.c_str());
        return fail(error);
    }
    syncFolder(dir);
    removeStaleAsides(dir, name);
    return true;
}

bool writeNewFile(const std::string &path, const void *data, size_t size) {
    // Written whole aside, then given its name by a link, which never replaces a file there: a
    // run killed halfway leaves no part of it under that name.
    const std::string dir = folderOf(path), name = nameOf(path);
    std::string aside;
    if (!writeAside(dir, name, data, size, nullptr, aside))
        return false;
    bool made = link(aside.c_str(), path.c_str()) == 0;
    int error = errno;
    unlink(aside.c_str());
    // A file system without links (FAT; a browser's, whose emscripten says EMLINK, "too many
    // links", for the aside just made with its one): made in place, only if nothing has the
    // name, and removed again when writing it fails.
    if (!made && (error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EMLINK)) {
        const int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        made = fd >= 0 && writeAll(fd, data, size) && fsync(fd) == 0;
        error = errno;
        if (fd >= 0 && close(fd) != 0 && made) {
            error = errno;
            made = false;
        }
        if (fd >= 0 && !made)
            unlink(path.c_str());
    }
    if (!made) {
        errno = error;
        return false;
    }
    syncFolder(dir);
    return true;
}

bool makeDirs(const std::string &dir) {
    for (size_t i = 0; i <= dir.size(); i++) {
        // Makes each parent in turn: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. The leading
        // slash is skipped, as it would give an empty name.
        if (i == dir.size() || (dir[i] == '/' && i > 0)) {
            if (mkdir(dir.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat st;
    // EEXIST is also what mkdir says of a plain file, so the last name is checked to be a folder.
    if (stat(dir.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string xdgHome(const char *variable, const char *underHome) {
    // A relative path in the variable is invalid and is ignored.
    const char *xdg = std::getenv(variable);
    if (xdg && *xdg == '/')
        return xdg;
    const char *home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/" + underHome;
    // Empty means neither variable helps; callers choose their own fallback.
    return "";
}

std::string dataDir() {
    std::string data = xdgHome("XDG_DATA_HOME", ".local/share");
    // Without a home the data goes in a folder under the current directory.
    return data.empty() ? "quenora-card" : data + "/quenora";
}

std::string picturesDir() {
    const char *pictures = std::getenv("XDG_PICTURES_DIR");
    if (pictures && pictures[0] == '/')
        return pictures;
    // The desktop names its pictures folder in user-dirs.dirs, as XDG_PICTURES_DIR="$HOME/..."
    // or as an absolute path.
    const char *home = std::getenv("HOME");
    const std::string config = xdgHome("XDG_CONFIG_HOME", ".config");
    std::string text, why;
    if (config.empty() || !readRegular(config + "/user-dirs.dirs", 1u << 16, text, why))
        return "";
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = text::trim(line);
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string dir = line.substr(key.size(), line.size() - key.size() - 1);
        if (dir.rfind("$HOME/", 0) == 0 && home && home[0] == '/')
            dir = home + dir.substr(5);
        // "$HOME/" alone means no pictures folder of its own.
        if (!dir.empty() && dir[0] == '/' && dir != (home ? std::string(home) + "/" : ""))
            return dir;
    }
    return "";
}

std::string settingsFile() {
    std::string config = xdgHome("XDG_CONFIG_HOME", ".config");
    return config.empty() ? "" : config + "/quenora/settings.conf";
}

} // namespace hostfile
