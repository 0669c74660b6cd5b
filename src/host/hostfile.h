// Files of the host system that outside input names: the host folder, the card folder, input
// scripts, the settings file. Only regular files are opened (a FIFO would hang the run, a device
// read without end), what is read whole is capped, and what is written replaces a file whole.
#pragma once

#include "base/printable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The default folders as --help and the manual page name them, beside the rules that find them.
#define QUENORA_DATA_DIR_NAMED "$XDG_DATA_HOME/quenora or ~/.local/share/quenora"
#define QUENORA_SETTINGS_FILE_NAMED                                                                \
    "$XDG_CONFIG_HOME/quenora/settings.conf\nor ~/.config/quenora/settings.conf"

namespace hostfile {

// open(2) for a regular file only: FLAGS as for open, never blocking on a FIFO. -1 with errno
// set (EISDIR for a folder, EINVAL for anything else that is not a regular file) otherwise.
int openRegular(const char *path, int flags, int mode = 0644);

// read(2) of up to LEN bytes into BUF, or pread(2) at OFFSET when one is given, asked again
// while a signal interrupts it: what read returns otherwise.
long readSome(int fd, void *buf, size_t len, int64_t offset = -1);

// Reads the regular file PATH whole into DATA, refusing one above LIMIT bytes. False with the
// reason in WHY ("No such file or directory", "not a regular file", "larger than ... bytes").
bool readRegular(const std::string &path, size_t limit, std::string &data, std::string &why);
// Reads the regular file PATH as readRegular does, but hands it to TAKE a piece at a time
// instead of holding it whole; TAKE returns false to stop early (readPieces is then true). The
// file's size when it was opened goes to FILESIZE, when given, before the first piece.
bool readPieces(const std::string &path, size_t limit,
                const std::function<bool(const char *, size_t)> &take, std::string &why,
                size_t *fileSize = nullptr);

// Messages that quote outside input show it as printable does (base/printable.h, where the
// rooms without the host's files find it too).
using base::printable;
using base::printableStart;

// Makes the folder DIR and those on its way; false with errno set (ENOTDIR when something
// that is not a folder is in the way).
bool makeDirs(const std::string &dir);

// Replaces the file PATH whole with the SIZE bytes at DATA, so that a run killed halfway leaves
// the old file or the new one, never a torn one: written aside in the file's folder under a name
// of its own (".NAME.XXXXXX", so that two runs saving at once never write into one file), synced,
// renamed over the old one, and the folder synced. An aside a killed run left is never opened,
// and goes after an hour. A symbolic link is followed (up to 40 in a chain) and its target
// replaced in the target's folder, so the link stays a link; a link to nothing makes its target
// when the target's folder is there (as a shell's > does) and fails as the host says when not.
// The new file keeps the old one's permission bits (and owner, where allowed); a new file gets
// 0644 less the umask. A file without any write bit is refused ("the file is read-only"), even
// for root. False with the reason in WHY and errno set; the old file then stays as it was.
bool replaceFile(const std::string &path, const void *data, size_t size, std::string &why);

// Writes the new file PATH with the SIZE bytes at DATA, never over one that is there: written
// and synced aside as replaceFile writes, then linked to PATH only when nothing has that name
// (EEXIST otherwise), so that PATH holds the whole file or nothing. False with errno set.
bool writeNewFile(const std::string &path, const void *data, size_t size);

// A base folder of the XDG rules: the path in VARIABLE (XDG_DATA_HOME, XDG_CONFIG_HOME) when it
// is absolute, else $HOME/UNDER_HOME; empty without either.
std::string xdgHome(const char *variable, const char *underHome);

// The game's data folder, after the XDG rules: $XDG_DATA_HOME/quenora when that is an absolute
// path, else ~/.local/share/quenora.
std::string dataDir();

// The desktop's pictures folder: $XDG_PICTURES_DIR when absolute, else the one that
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs) names; "" without one.
std::string picturesDir();

// The settings file: $XDG_CONFIG_HOME/quenora/settings.conf when that is an absolute path, else
// ~/.config/quenora/settings.conf; empty when neither can be found.
std::string settingsFile();

} // namespace hostfile
