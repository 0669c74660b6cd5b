// The soak's random numbers: splitmix64, with ranges worked out here rather than by the
// standard distributions, whose results differ between libraries. Same seed, same numbers.
#pragma once

#include <cstdint>

namespace soak {

class Rng {
  public:
    explicit Rng(uint64_t seed = 0) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1 (n > 0).
    int below(int n) { return (int)(((next() >> 32) * (uint64_t)n) >> 32); }
    // lo .. hi, both included.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True with the chance PERCENT in 100.
    bool chance(int percent) { return below(100) < percent; }
    // An index into WEIGHTS (N of them, summing to more than 0), each as likely as its weight.
    int pick(const int *weights, int n) {
        int total = 0;
        for (int i = 0; i < n; i++)
            total += weights[i];
        int r = below(total);
        for (int i = 0; i < n; i++) {
            if (r < weights[i])
                return i;
            r -= weights[i];
        }
        return n - 1;
    }

  private:
    uint64_t state_;
};

// The seed of run RUN of a soak seeded with SEED: a run plays the same whichever process of a
// split soak plays it, and whatever ran before it.
inline uint64_t runSeed(uint64_t seed, int run) {
    Rng r(seed ^ (0xD1B54A32D192ED03ull * (uint64_t)(run + 1)));
    return r.next();
}

} // namespace soak
