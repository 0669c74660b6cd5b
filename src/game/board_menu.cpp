// The in-game menu's commands, the load and save slot lists, and the save file on the
// memory card in slot B.
#include "audio/audio.h"
#include "board.h"
#include "kit/ogc.h"
#include "main.h"
#include "menu.h"
#include "saveformat.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// mainMenuSelect compares these with the index from getSelection, so their order has to match the
// order of the items in the main menu.
enum {
    itemContinue,
    itemRestartLevel,
    itemRestartGame,
    itemSwitchMusic,
    itemSelectPlayer,
    itemLoadGame,
    itemSaveGame
};

const char saveFileName[] = "quenora.sav";
const s32 cardChannel = CARD_SLOTB;
const u32 recordSize = saveformat::kRecordBytes;

// Plausible ranges of a saved slot; anything else comes from a damaged or edited file.
const int32_t maxSavedLevel = 1000000;
// Lives of 0 mark a free slot, so both limits are tested only on slots with other lives. The
// limits themselves still pass.
const int32_t maxSavedLives = 9999;

// Work area for CARD_Mount, which the card library keeps using until the unmount, so it must not
// live on the stack. It needs 32-byte alignment.
alignas(32) u8 SysArea[40960];
// Reading and saving share this buffer, so each clears the part it uses before filling it.
alignas(32) u8 memcardBuffer[8192];

// The casts come before the shifts because a u8 promotes to int, where a top byte of 128 or more
// shifted by 24 would overflow. Bytes 0, 0, 1, 2 give 258.
int32_t readBigEndian(const u8 *p) {
    return (int32_t)((u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | (u32)p[3]);
}

void writeBigEndian(u8 *p, int32_t v) {
    p[0] = (u8)((u32)v >> 24);
    p[1] = (u8)((u32)v >> 16);
    p[2] = (u8)((u32)v >> 8);
    p[3] = (u8)v;
}

// The file is one sector (rounded so that the record fits); false when it would not fit the
// transfer buffer.
bool fileLength(u32 sectorSize, u32 &length) {
    // Rounds the record up to whole sectors, which works for powers of two. With 8192-byte
    // sectors, a record of 1 to 8192 bytes gives 8192. A size of 0 gives length 0 and is refused
    // below.
    length = (sectorSize + recordSize - 1) & (0u - sectorSize);
    if (sectorSize == 0 || length < recordSize || length > sizeof memcardBuffer) {
        std::printf("Memory card sector size %u is not supported.\n", sectorSize);
        return false;
    }
    return true;
}

} // namespace

// CARD_Mount is given this as its callback for a card pulled out while mounted.
void card_removed(s32 chn, s32) {
    std::printf("card was removed from slot %c\n", chn == 0 ? 'A' : 'B');
    CARD_Unmount(chn);
}

// The caller owns the result. Null covers both a missing and an unreadable file, since the flag
// from readSaveFile is dropped here.
Board::savegame *Board::loadGame() {
    std::unique_ptr<savegame> data;
    readSaveFile(data);
    return data.release();
}

// The result tells whether saving may go ahead, not whether slots were found. True with a null OUT
// means that no save file was found or the card could not be used. False means that a file may be
// there but could not be read, and openSlotList then refuses to save over it.
bool Board::readSaveFile(std::unique_ptr<savegame> &out) {
    out.reset();
    if (CARD_Mount(cardChannel, SysArea, card_removed) < 0)
        return true;
    u32 sectorSize = 0;
    u32 length = 0;
    if (CARD_GetSectorSize(cardChannel, &sectorSize) < 0 || !fileLength(sectorSize, length)) {
        CARD_Unmount(cardChannel);
        return true;
    }
    card_file file;
    s32 rc = CARD_Open(cardChannel, saveFileName, &file);
    if (rc < 0) {
        CARD_Unmount(cardChannel);
        // Only a missing file counts as nothing to lose; other open errors report the file as
        // unreadable.
        return rc == CARD_ERROR_NOFILE;
    }
    std::memset(memcardBuffer, 0, length);
    rc = CARD_Read(&file, memcardBuffer, length, 0);
    CARD_Close(&file);
    if (rc < 0) {
        CARD_Unmount(cardChannel);
        return false;
    }
    auto data = std::make_unique<savegame>();
    bool damaged = false;
    for (int i = 0; i < saveformat::kSlots; i++) {
        data->levelnr[i] = readBigEndian(memcardBuffer + saveformat::levelAt(i));
        data->lives[i] = readBigEndian(memcardBuffer + saveformat::livesAt(i));
        // A slot that cannot have been saved by the game is shown and kept as free.
        if (data->lives[i] != 0 && (data->lives[i] < 0 || data->lives[i] > maxSavedLives ||
                                    data->levelnr[i] < 0 || data->levelnr[i] > maxSavedLevel)) {
            // For example, a slot with 10000 lives is emptied here, while one with 0 lives and an
            // odd level passes untouched because it is free anyway.
            damaged = true;
            data->levelnr[i] = 0;
            data->lives[i] = 0;
        }
    }
    if (damaged)
        std::printf("Save file \"%s\" holds damaged slots; they are shown as free.\n",
                    saveFileName);
    CARD_Unmount(cardChannel);
    // OUT is set only after a complete read, so the earlier returns leave it null.
    out = std::move(data);
    return true;
}

// Writes all slots in one go, so DATA must hold the slots to keep as well as the changed one.
// Failures are only printed; the caller is not told.
void Board::saveGame(savegame *data) {
    if (CARD_Mount(cardChannel, SysArea, card_removed) < 0) {
        std::printf("No memory card inserted\n");
        return;
    }
    u32 sectorSize = 0;
    u32 length = 0;
    if (CARD_GetSectorSize(cardChannel, &sectorSize) < 0 || !fileLength(sectorSize, length)) {
        CARD_Unmount(cardChannel);
        return;
    }
    std::memset(memcardBuffer, 0, length);
    for (int i = 0; i < saveformat::kSlots; i++) {
        writeBigEndian(memcardBuffer + saveformat::levelAt(i), data->levelnr[i]);
        writeBigEndian(memcardBuffer + saveformat::livesAt(i), data->lives[i]);
    }
    card_file file;
    // Creating comes first, and an existing file is opened instead. Either way FILE is open for
    // the write below.
    s32 rc = CARD_Create(cardChannel, saveFileName, length, &file);
    if (rc == CARD_ERROR_EXIST)
        rc = CARD_Open(cardChannel, saveFileName, &file);
    if (rc < 0) {
        std::printf("Failed to write on memory card.\n");
        CARD_Unmount(cardChannel);
        return;
    }
    // The write's result stays in rc across the close, so the file is closed and the card
    // unmounted whether or not it succeeded.
    rc = CARD_Write(&file, memcardBuffer, length, 0);
    CARD_Close(&file);
    if (rc < 0)
        std::printf("Failed to write on memory card.\n");
    CARD_Unmount(cardChannel);
}

// checkLevelFinish sets loadNext and starts the zip together, so both are dropped together.
void Board::cancelFinish() {
    loadNext = 0;
    ball->stopZip();
}

void Board::mainMenuSelect() {
    switch (mainmenu->getSelection()) {
    case menuselection::kCancelled:
    case itemContinue:
        pause = 0;
        // Buttons still held from the menu count as old, so moveBall does not see a held START as
        // a new press and reopen the menu.
        old_pad = mainmenu->getOldPadData();
        break;
    case itemRestartLevel:
        pause = 0;
        if (loadNext) {
            // The level was finished in the frame the menu opened. Its blocks come back now,
            // not when the explosion ends, so that the empty grid does not finish it again.
            cancelFinish();
            level->setLevelNr(level->getLevelNr());
        }
        ball->makeExplode();
        old_pad = mainmenu->getOldPadData();
        break;
    case itemRestartGame:
        pause = 0;
        // restartGame leaves loadNext and the zip alone, so a pending finish has to be cancelled
        // first.
        cancelFinish();
        restartGame();
        old_pad = mainmenu->getOldPadData();
        break;
    case itemSwitchMusic:
        // Pause stays set here, so the menu remains open after the switch.
        if (soundOn) {
            stopAudio();
            soundOn = 0;
        } else {
            startAudio();
            soundOn = -1;
        }
        break;
    case itemSelectPlayer:
        selectPlayer();
        break;
    case itemLoadGame:
        openSlotList(false);
        break;
    case itemSaveGame:
        openSlotList(true);
        break;
    default:
        break;
    }
}

// Reads the card before touching any menu, so when this returns early the main menu stays up and
// an earlier list survives.
void Board::openSlotList(bool forSaving) {
    std::unique_ptr<savegame> data;
    bool readable = readSaveFile(data);
    if (!data) {
        if (!forSaving)
            return;
        if (!readable) {
            // Free slots written over it would lose the saves it holds.
            std::printf("Cannot read the save file \"%s\"; nothing is saved over it.\n",
                        saveFileName);
            return;
        }
        data = std::make_unique<savegame>();
    }
    // A reference to the member pointer, so the delete and the new below act on saveMenu or
    // loadMenu itself.
    Menu *&list = forSaving ? saveMenu : loadMenu;
    delete list; // and the slots it showed
    list = new Menu(font, smallfont);
    list->setPad(padnr);
    for (int i = 0; i < saveformat::kSlots; i++) {
        char text[256];
        if (data->lives[i] != 0)
            std::snprintf(text, sizeof text, "Level %d Lives %d", data->levelnr[i], data->lives[i]);
        else
            std::snprintf(text, sizeof text, "%s", forSaving ? "Free slot" : "Free Slot");
        list->addItem(text);
    }
    list->setPosition(soff_x + 10, soff_y + 30);
    // Carries the held buttons over, so the press that opened the list does not also choose a slot
    // in it.
    list->setOldPadData(mainmenu->getOldPadData());
    // The list takes over the slots, so this comes after the loop that reads them. The select
    // methods get them back through getSlots.
    list->setSlots(std::move(data));
    showMenu = forSaving ? shownmenu::kSave : shownmenu::kLoad;
}

void Board::loadMenuSelect() {
    int i = loadMenu->getSelection();
    if (i == menuselection::kNone)
        return;
    if (i == menuselection::kCancelled) {
        pause = 0;
        old_pad = loadMenu->getOldPadData();
        return;
    }
    // Choosing a free slot does nothing and leaves the list open.
    const savegame *data = loadMenu->getSlots();
    if (data->lives[i] == 0)
        return;
    cancelFinish();
    // setLevelNr reads the level's grid afresh; setLevel then clears the animations and puts the
    // ball at its start.
    level->setLevelNr(data->levelnr[i]);
    setLevel(level);
    lives = data->lives[i];
    pause = 0;
    old_pad = loadMenu->getOldPadData();
}

void Board::saveMenuSelect() {
    int i = saveMenu->getSelection();
    if (i == menuselection::kNone)
        return;
    if (i >= 0) { // a slot chosen; cancelled, it only closes
        savegame *data = saveMenu->getSlots();
        // Changes the chosen slot in the list's own copy, so the other slots go back to the card
        // as they were read.
        data->levelnr[i] = level->getLevelNr();
        data->lives[i] = lives;
        saveGame(data);
    }
    pause = 0;
    old_pad = saveMenu->getOldPadData();
}
