// Memory cards: files of the card's store (KitCardStore), with the card's sector size as their
// unit. The host says which card is in each slot; every write replaces a file whole, so a run
// killed in the middle of a save leaves the old or the new file, never a torn one.
#include "kit_internal.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct OpenFile {
    s32 chn = -1;
    std::string name; // empty: closed
};

struct CardState {
    bool mounted[2] = {false, false};
    cardcallback detach[2] = {nullptr, nullptr};
    std::string gameCode, company;
    std::vector<OpenFile> openFiles;   // card_file.filenum indexes this
    std::set<std::string> warnedFiles; // files already reported as not whole sectors
};

// The largest memory card holds 16 MiB; a bigger file on a card is not a card file.
constexpr long maxCardFileBytes = 16L << 20;

CardState &cards() {
    static CardState s;
    return s;
}

bool validSlot(s32 chn) {
    return chn == CARD_SLOTA || chn == CARD_SLOTB;
}

// The card in a slot the game mounted, or null.
KitCardStore *mountedCard(s32 chn) {
    if (!validSlot(chn) || !cards().mounted[chn])
        return nullptr;
    return port().card(chn);
}

// Card file names are short plain names: no folders, nothing hidden.
bool validName(const char *name) {
    size_t n = std::strlen(name);
    return n > 0 && n <= 32 && name[0] != '.' && std::strchr(name, '/') == nullptr;
}

const OpenFile *openFile(card_file *file) {
    CardState &c = cards();
    if (!file || file->filenum < 0 || (size_t)file->filenum >= c.openFiles.size() ||
        c.openFiles[file->filenum].name.empty())
        return nullptr;
    return &c.openFiles[file->filenum];
}

s32 openFile(s32 chn, const std::string &name, long size, card_file *file) {
    CardState &c = cards();
    c.openFiles.push_back(OpenFile{chn, name});
    file->chn = chn;
    file->filenum = (s32)c.openFiles.size() - 1;
    file->offset = 0;
    file->len = (s32)size;
    file->iblock = 0;
    return CARD_ERROR_READY;
}

} // namespace

void kitCardChanged(s32 chn) {
    if (validSlot(chn))
        cards().mounted[chn] = false;
}

s32 CARD_Init(const char *gamecode, const char *company) {
    KIT_CALL("CARD_Init");
    cards().gameCode = gamecode ? gamecode : "";
    cards().company = company ? company : "";
    return CARD_ERROR_READY;
}

s32 CARD_Mount(s32 chn, void *, cardcallback detach_cb) {
    KIT_CALL("CARD_Mount");
    KitCardStore *card = validSlot(chn) ? port().card(chn) : nullptr;
    if (!card || !card->mount())
        return CARD_ERROR_NOCARD;
    cards().mounted[chn] = true;
    cards().detach[chn] = detach_cb;
    return CARD_ERROR_READY;
}

s32 CARD_Unmount(s32 chn) {
    KIT_CALL("CARD_Unmount");
    if (!validSlot(chn))
        return CARD_ERROR_NOCARD;
    cards().mounted[chn] = false;
    cards().openFiles.clear();
    return CARD_ERROR_READY;
}

s32 CARD_GetSectorSize(s32 chn, u32 *sector_size) {
    KitCardStore *card = mountedCard(chn);
    if (!card)
        return CARD_ERROR_NOCARD;
    *sector_size = card->sectorSize();
    return CARD_ERROR_READY;
}

s32 CARD_Create(s32 chn, const char *filename, u32 size, card_file *file) {
    KIT_CALL("CARD_Create");
    KitCardStore *card = mountedCard(chn);
    if (!card)
        return CARD_ERROR_NOCARD;
    if (!validName(filename))
        return CARD_ERROR_FATAL_ERROR;
    std::string name = filename;
    if (card->exists(name))
        return CARD_ERROR_EXIST;
    // Files take whole sectors.
    const u32 sector = card->sectorSize();
    u32 sectors = (size + sector - 1) / sector;
    std::vector<u8> zeros((size_t)sectors * sector, 0);
    if (!card->replace(name, zeros))
        return CARD_ERROR_INSSPACE;
    // The card keeps the creator's codes beside the file.
    std::vector<u8> owner;
    std::string codes = cards().gameCode + " " + cards().company + "\n";
    owner.assign(codes.begin(), codes.end());
    card->replace(name + ".owner", owner);
    return openFile(chn, name, (long)zeros.size(), file);
}

s32 CARD_Open(s32 chn, const char *filename, card_file *file) {
    KIT_CALL("CARD_Open");
    KitCardStore *card = mountedCard(chn);
    if (!card)
        return CARD_ERROR_NOCARD;
    if (!validName(filename))
        return CARD_ERROR_NOFILE;
    std::string name = filename;
    if (!card->exists(name))
        return CARD_ERROR_NOFILE;
    long size = card->size(name);
    std::string shown = card->describe(name);
    if (size < 0 || size > maxCardFileBytes) {
        std::printf("Memory card file \"%s\" is %s; it is left as it is.\n", shown.c_str(),
                    size < 0 ? "not a regular file" : "larger than a memory card");
        return CARD_ERROR_BROKEN;
    }
    if ((size == 0 || size % card->sectorSize() != 0) && cards().warnedFiles.insert(shown).second)
        std::printf("Memory card file \"%s\" has %ld bytes, not whole sectors of %u; the missing "
                    "part reads as zeros.\n",
                    shown.c_str(), size, card->sectorSize());
    return openFile(chn, name, size, file);
}

s32 CARD_Read(card_file *file, void *buffer, u32 len, u32 offset) {
    KIT_CALL("CARD_Read");
    const OpenFile *open = openFile(file);
    KitCardStore *card = open ? port().card(open->chn) : nullptr;
    if (!card)
        return CARD_ERROR_NOFILE;
    return card->read(open->name, (u8 *)buffer, len, offset) ? CARD_ERROR_READY
                                                             : CARD_ERROR_IOERROR;
}

s32 CARD_Write(card_file *file, void *buffer, u32 len, u32 offset) {
    KIT_CALL("CARD_Write");
    const OpenFile *open = openFile(file);
    KitCardStore *card = open ? port().card(open->chn) : nullptr;
    std::vector<u8> data;
    if (!card)
        return CARD_ERROR_NOFILE;
    if (!card->readAll(open->name, (size_t)maxCardFileBytes, data))
        return CARD_ERROR_IOERROR;
    if (data.size() < (size_t)offset + len)
        data.resize((size_t)offset + len, 0);
    std::memcpy(data.data() + offset, buffer, len);
    return card->replace(open->name, data) ? CARD_ERROR_READY : CARD_ERROR_IOERROR;
}

s32 CARD_Close(card_file *file) {
    KIT_CALL("CARD_Close");
    CardState &c = cards();
    if (file && file->filenum >= 0 && (size_t)file->filenum < c.openFiles.size())
        c.openFiles[file->filenum].name.clear();
    return CARD_ERROR_READY;
}
