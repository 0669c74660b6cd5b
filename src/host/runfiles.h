// The files of a host run: the memory cards (folders), the host folder's and the data folder's
// files the game opens, the level files the run holds in memory, and the editor's saves.
#pragma once

#include "cardstore.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class RunFiles {
  public:
    // STORED is called after every write of a card (a front end that keeps the folder
    // elsewhere stores it then).
    explicit RunFiles(std::function<void()> stored) : stored_(std::move(stored)) {}

    // The card in SLOT: slot B holds the card folder FOLDER (asked for the first time only),
    // slot A no card unless a test inserts one.
    KitCardStore *card(int slot, const std::function<std::string()> &folder);
    void setCard(int slot, const std::string &dir, unsigned sectorSize);

    // Opens a regular file only (see runfiles.cpp).
    static FILE *openFile(const char *path, const char *mode);
    // Opens NAME of the host folder HOSTDIR; a level is read from the levels held first, and a
    // player's own from the data folder's levels/ when the host folder has none.
    FILE *openHostFile(const std::string &hostDir, const char *name, const char *mode);

    // Holds FILE as the level file NAME for the rest of the run; an empty FILE lets the
    // folders' be read again.
    void hold(const std::string &name, const std::vector<uint8_t> &file);
    void restart() { held_.clear(); }

    // The editor's saves (HostServices::saveLevel, folderHas and saveNewLevel).
    static bool saveLevel(const std::vector<uint8_t> &file, const std::string &path, bool data,
                          std::string &where, std::string &error);
    static bool folderHas(const std::string &hostDir, const std::string &name);
    static bool saveNewLevel(const std::vector<uint8_t> &file, const std::string &path, bool &taken,
                             std::string &error);

  private:
    std::function<void()> stored_;
    bool cardsChosen_ = false;
    std::unique_ptr<FolderCardStore> cards_[2];
    // Level files the run holds in memory by name (a level code's), read before any folder's.
    std::map<std::string, std::vector<uint8_t>> held_;
};
