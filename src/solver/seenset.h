// The states a search has seen: a state's key (all of what the frames after it depend on,
// hashed) and the set of keys, laid out for the look-ups a walk makes one after another.
#pragma once

#include "play.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace solver {

static_assert(std::is_trivially_copyable<Ball>::value &&
                  std::has_unique_object_representations<Ball>::value,
              "a ball's bytes are its state");

inline uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 32);
}

inline uint64_t hashBytes(uint64_t h, const void *data, size_t size) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    uint64_t word;
    for (; size >= 8; size -= 8, p += 8) {
        std::memcpy(&word, p, 8);
        h = mix(h, word);
    }
    word = 0;
    std::memcpy(&word, p, size);
    return mix(h, word ^ size);
}

inline uint64_t gridHash(const Level &l) {
    return hashBytes(l.getLevelNr(), l.getCells(), (size_t)l.getWidth() * l.getHeight());
}

// The grid as it will be once the sliding blocks have landed.
inline uint64_t settledGridHash(const State &s) {
    Level settled = s.level;
    for (const blockmove &m : s.moving)
        settled.setBlock(m.xp, m.yp, m.blocknr);
    return gridHash(settled);
}

// Two numbers in one word, to hash them in one step.
inline uint64_t pair(int a, int b) {
    return (uint64_t)(uint32_t)a << 32 | (uint32_t)b;
}

// The buttons held in the frame before S, as one of 1, 2, 3 (kInputs[0], [1], [2]); 0 for any
// other buttons.
inline int heldCode(const Motion &s) {
    for (int i = 0; i < 3; i++)
        if (s.old_pad == kInputs[i])
            return i + 1;
    return 0;
}

// Whether a ball's bytes start with its column, and have the column drawn last frame third (as
// Ball declares them): then a state's key keeps the column's low bits apart (see stateKey).
inline bool ballColumnFirst() {
    static const bool first = [] {
        Ball b;
        b.setPosition(0x1234, 0x5678); // the column drawn last is the column
        int v[3];
        std::memcpy(v, &b, sizeof v);
        return v[0] == 0x1234 && v[1] == 0x5678 && v[2] == 0x1234;
    }();
    return first;
}

// Everything the frames after S depend on, GRID being gridHash(S.level). The buttons held in the
// frame before (old_pad) only tell a new press of START, which the search never makes: two states
// that differ only in them play on alike, and have one key. Other buttons held are kept in it.
//
// The key is laid out for the set of states seen (KeySet): bits 3 to 5 are the ball's column
// within its eight units, the rest a hash of all of the state but those three bits. The states
// that differ only in them, which a walk looks up one after another (a frame apart, steered
// either way), pick slots in one line of the table.
inline uint64_t stateKey(const Motion &s, uint64_t grid) {
    // The ball and the counters in twelve words, hashed in pairs side by side: the high and low
    // halves of the 128-bit products of each pair, each word with a constant of its own.
    static_assert(sizeof s.ball <= 8 * sizeof(uint64_t), "the ball fits in eight words");
    uint64_t w[12] = {};
    std::memcpy(w, &s.ball, sizeof s.ball);
    int x, y;
    s.ball.getPosition(&x, &y);
    if (ballColumnFirst()) {
        // The column as x / 8 (the low bits go in the key as they are), and the column drawn
        // last frame by its distance from it.
        int lastX;
        std::memcpy(&lastX, reinterpret_cast<const char *>(&s.ball) + 2 * sizeof(int),
                    sizeof lastX);
        w[0] = (w[0] & ~uint64_t{0xffffffff}) | (uint32_t)(x >> 3);
        w[1] = (w[1] & ~uint64_t{0xffffffff}) | (uint32_t)(lastX - x);
    }
    w[8] = pair(s.showLevelFinish, s.loadNext);
    w[9] = pair(s.lives, s.pause);
    w[10] = pair(s.destroyedBlocks, s.showMenu);
    w[11] = pair(heldCode(s) ? 0 : s.old_pad, (int)(s.moving.size() << 16 | s.destroyed.size()));
    static constexpr uint64_t kSeeds[12] = {
        0xa0761d6478bd642full, 0xe7037ed1a0b428dbull, 0x8ebc6af09c88c6e3ull, 0x589965cc75374cc3ull,
        0x1d8e4e27c47d124full, 0x9e3779b97f4a7c15ull, 0xbf58476d1ce4e5b9ull, 0x94d049bb133111ebull,
        0xd6e8feb86659fd93ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0x27d4eb2f165667c5ull,
    };
    uint64_t h = grid;
    for (int i = 0; i < 12; i += 2) {
        const __uint128_t p = (__uint128_t)(w[i] ^ kSeeds[i]) * (w[i + 1] ^ kSeeds[i + 1]);
        h += (uint64_t)p ^ (uint64_t)(p >> 64);
    }
    h = mix(h, grid);
    for (const blockmove &m : s.moving) {
        h = mix(h, pair(m.blocknr, m.cur_x));
        h = mix(h, pair(m.cur_y, m.end_x));
        h = mix(h, pair(m.end_y, m.xp));
        h = mix(h, (uint32_t)m.yp);
    }
    for (const blockdestroy &d : s.destroyed) {
        h = mix(h, pair(d.blocknr, d.x));
        h = mix(h, pair(d.y, d.state));
    }
    if (!ballColumnFirst())
        return h;
    return (h & ~uint64_t{0x3f}) | (uint64_t)(x & 7) << 3;
}

// A set of 64-bit keys, open addressing; 0 stands for an empty slot. The slots are read at
// random: a large table asks for huge pages, whose fewer address translations the look-ups
// would otherwise wait for.
class KeySet {
  public:
    KeySet() { slots_ = allocate(kFirstSlots); }
    // Room for about N keys from the start, without doubling on the way.
    explicit KeySet(size_t n) {
        size_t slots = kFirstSlots;
        while (slots < 2 * n + 2)
            slots *= 2;
        slots_ = allocate(slots);
    }
    ~KeySet() { release(); }
    KeySet(const KeySet &) = delete;
    KeySet &operator=(const KeySet &) = delete;

    bool insert(uint64_t k) {
        if (k == 0)
            k = 1;
        if ((used_ + 1) * 2 > size_)
            grow();
        if (!place(slots_, size_, k))
            return false;
        used_++;
        return true;
    }
    // A state by its KEY together with the buttons held before it, CODE 1 to 3 (heldCode): one
    // slot a state, the key's three lowest bits marking the codes it was seen with. Tells
    // whether the pair was new (kNewPair), and the state too (kNewState).
    enum Added { kSeen, kNewPair, kNewState };
    Added insertHeld(uint64_t key, int code) {
        const uint64_t k = key & ~uint64_t{7}, bit = uint64_t{1} << (code - 1);
        if ((used_ + 1) * 2 > size_)
            grow();
        for (size_t i = slot(k, size_);; i = (i + 1) & (size_ - 1)) {
            const uint64_t here = slots_[i];
            if (here == 0) {
                slots_[i] = k | bit;
                used_++;
                return kNewState;
            }
            if ((here & ~uint64_t{7}) == k) {
                if (here & bit)
                    return kSeen;
                slots_[i] = here | bit;
                return kNewPair;
            }
        }
    }
    size_t size() const { return used_; }
    // The bytes it holds, and while it doubles, the old and the new table together: before N
    // more inserts, the most it may hold.
    size_t bytes(size_t n = 0) const {
        const size_t now = size_ * sizeof(uint64_t);
        return (used_ + n) * 2 > size_ ? now * 3 : now;
    }
    // Brings K's first slot into the cache ahead of an insert.
    void prefetch(uint64_t k) const { __builtin_prefetch(&slots_[slot(k == 0 ? 1 : k, size_)]); }

  private:
    static constexpr size_t kFirstSlots = size_t{1} << 16;
    static constexpr size_t kHugePage = size_t{2} << 20;

    // Zeroed slots: from the heap while small; else mapped whole (zeroed by the system, and
    // given back when released), on a huge page boundary with huge pages asked for.
    uint64_t *allocate(size_t slots);
    void release();
    // Bits 3 and up pick a key's slot, as they are (see stateKey); the three lowest do not (see
    // insertHeld).
    static size_t slot(uint64_t k, size_t size) { return (size_t)(k >> 3) & (size - 1); }
    static bool place(uint64_t *slots, size_t size, uint64_t k) {
        for (size_t i = slot(k, size);; i = (i + 1) & (size - 1)) {
            if (slots[i] == k)
                return false;
            if (slots[i] == 0) {
                slots[i] = k;
                return true;
            }
        }
    }
    // Twice the slots, the keys placed again.
    void grow();

    uint64_t *slots_ = nullptr;
    size_t size_ = 0;
    void *map_ = nullptr; // the mapping of a large table
    size_t mapped_ = 0;
    size_t used_ = 0;
};

} // namespace solver
