/*
 * Gives tests whole-file reads and writes, and a temporary folder that lasts as long as its
 * TempDir. The TempDir methods put the folder's path before a name and pass it to the free
 * functions. An empty path_ means the folder is already gone, so remove can be called early and
 * again by the destructor.
 */
#include "support/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace support {

std::string readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &bytes) {
    fs::path parent = fs::path(path).parent_path();
    // A bare file name has an empty parent path, which names no folder to make.
    if (!parent.empty())
        fs::create_directories(parent);
    std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
}

std::string sourcePath(const std::string &relative) {
    return std::string(QUENORA_SOURCE_DIR) + "/" + relative;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quenora-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder like " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    remove();
}

void TempDir::write(const std::string &name, const std::string &bytes) const {
    writeFile(file(name), bytes);
}

void TempDir::write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    write(name, std::string(bytes.begin(), bytes.end()));
}

std::string TempDir::read(const std::string &name) const {
    return readFile(file(name));
}

void TempDir::makeDir(const std::string &name) const {
    fs::create_directories(file(name));
}

bool TempDir::remove() {
    if (path_.empty())
        return true;
    std::error_code error;
    // The error_code form reports a failed removal without throwing, which matters because the
    // destructor comes through here. On failure path_ stays set, so a later call tries again.
    fs::remove_all(path_, error);
    if (error)
        return false;
    path_.clear();
    return true;
}

} // namespace support
