// Memory card service on the host. No card is inserted yet in either slot.
#include "kit_internal.h"

s32 CARD_Init(const char *, const char *) {
    KIT_CALL("CARD_Init");
    return 0;
}
s32 CARD_Mount(s32, void *, cardcallback) {
    KIT_CALL("CARD_Mount");
    return CARD_ERROR_NOCARD;
}
s32 CARD_Unmount(s32) { return 0; }
s32 CARD_GetSectorSize(s32, u32 *) { return CARD_ERROR_NOCARD; }
s32 CARD_Create(s32, const char *, u32, card_file *) { return CARD_ERROR_NOCARD; }
s32 CARD_Open(s32, const char *, card_file *) { return CARD_ERROR_NOCARD; }
s32 CARD_Read(card_file *, void *, u32, u32) { return CARD_ERROR_NOCARD; }
s32 CARD_Write(card_file *, void *, u32, u32) { return CARD_ERROR_NOCARD; }
s32 CARD_Close(card_file *) { return 0; }
