// Files for tests: a temporary folder removed at the end, whole-file reads and writes, and
// paths into the source tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// The bytes of the file at PATH; empty when there is none.
std::string readFile(const std::string &path);

// Writes BYTES to PATH, making the folders on the way.
void writeFile(const std::string &path, const std::string &bytes);

// RELATIVE inside the source tree (the replays, the golden pictures, the built-in files).
std::string sourcePath(const std::string &relative);

// A fresh folder of its own under the system's temporary folder, removed with its files when
// this goes. Names given to it are relative to the folder.
class TempDir {
  public:
    TempDir(); // throws std::runtime_error when no folder can be made
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

    void write(const std::string &name, const std::string &bytes) const;
    void write(const std::string &name, const std::vector<uint8_t> &bytes) const;
    std::string read(const std::string &name) const;
    void makeDir(const std::string &name) const;

    // Removes the folder now rather than at the end; false when it could not.
    bool remove();

  private:
    std::string path_;
};

} // namespace support
