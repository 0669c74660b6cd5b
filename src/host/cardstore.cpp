/*
 * Serves the memory card's operations from files in one host folder, each name joined to the
 * folder's path. Failures are printed and returned to the caller, not thrown. Reads either fill a
 * fixed buffer from an offset or take a whole file up to a limit; a write replaces the whole file
 * and then notifies the owner.
 */
#include "cardstore.h"

#include "hostfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// One line with the host's reason for a card file that cannot be used.
void report(const char *what, const std::string &path) {
    // The reason comes from errno, so call this straight after the failing operation.
    std::printf("Memory card: cannot %s \"%s\": %s\n", what, hostfile::printable(path).c_str(),
                std::strerror(errno));
}

} // namespace

FolderCardStore::FolderCardStore(std::string dir, unsigned sectorSize, std::function<void()> stored)
    : dir_(std::move(dir)), sectorSize_(sectorSize), stored_(std::move(stored)) {}

bool FolderCardStore::mount() {
    if (hostfile::makeDirs(dir_))
        return true;
    report("use the card folder", dir_);
    return false;
}

bool FolderCardStore::exists(const std::string &name) const {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing here while size answers
    // -1 for it.
    return lstat(path(name).c_str(), &st) == 0;
}

long FolderCardStore::size(const std::string &name) const {
    struct stat st;
    if (stat(path(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return (long)st.st_size;
}

bool FolderCardStore::read(const std::string &name, u8 *out, u32 len, u32 offset) const {
    const std::string at = path(name);
    int fd = hostfile::openRegular(at.c_str(), O_RDONLY);
    if (fd < 0) {
        report("read", at);
        return false;
    }
    u32 done = 0;
    while (done < len) {
        // The sum is made in 64 bits, so an offset near the top of u32 does not wrap.
        const long n = hostfile::readSome(fd, out + done, len - done, (int64_t)offset + done);
        if (n < 0) {
            // Reported before close, which may change errno.
            report("read", at);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        done += (u32)n;
    }
    close(fd);
    // A file that ends early still succeeds, its missing tail zeroed: with len 512 and 100 bytes
    // read, the last 412 become zero.
    std::memset(out + done, 0, len - done);
    return true;
}

bool FolderCardStore::readAll(const std::string &name, size_t limit, std::vector<u8> &data) const {
    std::string bytes, why;
    if (!hostfile::readRegular(path(name), limit, bytes, why)) {
        std::printf("Memory card: cannot read \"%s\": %s\n", describe(name).c_str(), why.c_str());
        return false;
    }
    data.assign(bytes.begin(), bytes.end());
    return true;
}

bool FolderCardStore::replace(const std::string &name, const std::vector<u8> &data) {
    std::string why;
    if (!hostfile::replaceFile(path(name), data.data(), data.size(), why)) {
        std::printf("Memory card: cannot write \"%s\": %s\n", describe(name).c_str(), why.c_str());
        return false;
    }
    // Reached only after a successful write; an empty callback must be skipped, since calling one
    // throws.
    if (stored_)
        stored_();
    return true;
}

std::string FolderCardStore::describe(const std::string &name) const {
    return hostfile::printable(path(name));
}
