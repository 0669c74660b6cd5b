// A memory card kept as a folder of the host: its files are files of that folder.
#pragma once

#include "kit/port.h"

#include <functional>
#include <string>

class FolderCardStore : public KitCardStore {
  public:
    // The card in folder DIR with sectors of SECTORSIZE bytes; STORED is called after every
    // write (a browser keeps the folder in its storage).
    FolderCardStore(std::string dir, unsigned sectorSize, std::function<void()> stored = {});

    unsigned sectorSize() const override { return sectorSize_; }
    bool mount() override;
    bool exists(const std::string &name) const override;
    long size(const std::string &name) const override;
    bool read(const std::string &name, u8 *out, u32 len, u32 offset) const override;
    bool readAll(const std::string &name, size_t limit, std::vector<u8> &data) const override;
    bool replace(const std::string &name, const std::vector<u8> &data) override;
    std::string describe(const std::string &name) const override;

  private:
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    std::string dir_;
    unsigned sectorSize_;
    std::function<void()> stored_;
};
