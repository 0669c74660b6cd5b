// Writes the seed corpora of the fuzz targets, a folder for each (OUT_DIR/fuzz_level, ...),
// from the game's own files (levels, pictures, sounds, replays, the test fixtures) and from small
// files made here the way the tests make them (BMPs, WAVs, PNGs of other colour types, save
// files, command lines).
//   fuzz_seeds SOURCE_DIR OUT_DIR
#include "game/blockcode.h"
#include "game/level.h"
#include "host/inputscript.h"
#include "levels/sharecode.h"
#include "pictures_support.h"
#include "rules_support.h"
#include "sound_support.h"
#include "support/tempdir.h"
#include "wii/gamecubepad.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string source, out;

void seed(const std::string &target, const std::string &name, const std::string &bytes) {
    support::writeFile(out + "/fuzz_" + target + "/" + name, bytes);
}

// The files of a source folder whose names end in SUFFIX, in name order.
std::vector<fs::path> filesIn(const std::string &folder, const std::string &suffix = "") {
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(source + "/" + folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// How fuzz_png and fuzz_bmp cut an image: five signed bytes before the file.
std::string cut(int tiles, int w, int h, int memW, int memH) {
    return {(char)tiles, (char)w, (char)h, (char)memW, (char)memH};
}

// The held buttons of fuzz_level, from the replay of a level: the frames of play that follow
// the title and the banner, as bytes of LEFT (bit 0) and RIGHT (bit 1) held for 1 + (byte >> 2)
// frames.
std::string heldButtons(const InputScript &replay, int frames) {
    std::string bytes;
    int run = 0, held = -1;
    auto flush = [&]() {
        if (run > 0)
            bytes += (char)(held | (run - 1) << 2);
        run = 0;
    };
    for (int f = 0; f < frames; f++) {
        uint16_t pad;
        uint32_t wpad;
        replay.buttonsAt(rules::firstPlayFrame + f, pad, wpad);
        int now = ((pad & BUTTON_LEFT) ? 1 : 0) | ((pad & BUTTON_RIGHT) ? 2 : 0);
        if (now != held || run == 64)
            flush();
        held = now;
        run++;
    }
    flush();
    return bytes;
}

void levelSeeds() {
    for (const fs::path &p : filesIn("levels")) {
        const std::string name = p.filename().string(), bytes = support::readFile(p.string());
        seed("level", name, bytes);
        InputScript replay;
        std::string error;
        if (!replay.load(source + "/tests/replays/" + name + ".txt", error))
            continue;
        // The file filled up to the whole header and grid, then the replay's buttons.
        std::string padded = bytes;
        padded.resize(sizeof(level_header), '\0');
        seed("level", name + "-replay", padded + heldButtons(replay, 300));
    }
    for (const fs::path &p : filesIn("tests/fixtures/screens/levels"))
        seed("level", "fixture-" + p.filename().string(), support::readFile(p.string()));
}

// The codes of the built-in levels, as a player would paste them.
void levelCodeSeeds() {
    for (const fs::path &p : filesIn("levels")) {
        const std::string bytes = support::readFile(p.string());
        seed("level_code", p.filename().string(),
             levels::encodeShareCode(std::vector<uint8_t>(bytes.begin(), bytes.end())) + "\n");
    }
}

// The game's pictures, with the cuts the game makes of them; PNGs of the other colour types
// libpng expands; and the fonts' images as they are.
void pictureSeeds() {
    struct GameCut {
        const char *file;
        int tiles, w, h, memW, memH;
    };
    // clang-format off
    const GameCut cuts[] = {
        {"balls.png",     9,                16, 16, 8, 8},
        {"explosion.png", 16,               64, 64, 0, 0},
        {"zip.png",       8,                32, 32, 0, 0},
        {"blocks.png",    blockcode::kTiles, 16, 16, 0, 0},
        {"beastwars.png", 96,               64, 48, 0, 0},
        {"helmet.png",    96,               48, 32, 0, 0},
    };
    // clang-format on
    for (const GameCut &c : cuts) {
        std::string bytes = support::readFile(source + "/resources/" + c.file);
        seed("png", c.file, cut(c.tiles, c.w, c.h, c.memW, c.memH) + bytes);
    }
    for (const char *file : {"beastwars.png", "helmet.png"})
        seed("font", file, support::readFile(source + "/resources/" + file));

    struct Made {
        const char *name;
        int w, h, colorType, bitDepth, channels;
        std::vector<png_color> palette;
        std::vector<png_byte> paletteAlpha;
    };
    // clang-format off
    const Made made[] = {
        {"palette4-trns.png", 5, 3, PNG_COLOR_TYPE_PALETTE,    4,  1, {{255, 0, 255}, {1, 2, 3}, {200, 100, 50}}, {0, 128}},
        {"grey1.png",         9, 2, PNG_COLOR_TYPE_GRAY,       1,  1, {}, {}},
        {"greyalpha16.png",   3, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2, {}, {}},
        {"rgb16.png",         2, 2, PNG_COLOR_TYPE_RGB,        16, 3, {}, {}},
        {"rgba8.png",         7, 5, PNG_COLOR_TYPE_RGB_ALPHA,  8,  4, {}, {}},
    };
    // clang-format on
    const std::string scratch = out + "/scratch.png";
    for (const Made &m : made) {
        size_t rowBytes = ((size_t)m.w * m.channels * m.bitDepth + 7) / 8;
        std::vector<std::vector<uint8_t>> rows((size_t)m.h, std::vector<uint8_t>(rowBytes));
        for (size_t y = 0; y < rows.size(); y++)
            for (size_t i = 0; i < rowBytes; i++)
                rows[y][i] = m.palette.empty() ? (uint8_t)(y * 37 + i * 11)
                                               : (uint8_t)((y + i) % 3 | (y + i + 1) % 3 << 4);
        if (!pictures::writePng(scratch, m.w, m.h, m.colorType, m.bitDepth, rows, m.palette,
                                m.paletteAlpha))
            continue;
        std::string bytes = support::readFile(scratch);
        seed("png", m.name, cut(4, 2, 2, 0, 0) + bytes);
        seed("font", m.name, bytes);
    }
    fs::remove(scratch);
}

// BMPs bottom-up and top-down, with fill bytes at the rows' ends and the magenta key.
void bmpSeeds() {
    struct Made {
        const char *name;
        int w, h;
        bool topDown;
        std::string cut;
    };
    const Made made[] = {
        {"3x2-up.bmp", 3, 2, false, cut(4, 2, 2, 0, 0)},
        {"3x2-down.bmp", 3, 2, true, cut(1, 3, 2, 0, 0)},
        {"5x4-up.bmp", 5, 4, false, cut(9, 16, 16, 8, 8)},
        {"1x1-up.bmp", 1, 1, false, cut(1, 1, 1, 0, 0)},
        {"20x9-down.bmp", 20, 9, true, cut(6, 8, 4, 0, 0)},
    };
    for (const Made &m : made) {
        pictures::BmpHeader header;
        header.width = m.w;
        header.height = m.topDown ? -m.h : m.h;
        size_t rowBytes = ((size_t)m.w * 3 + 3) & ~(size_t)3;
        std::vector<uint8_t> rows;
        for (int y = 0; y < m.h; y++)
            for (size_t i = 0; i < rowBytes; i++) {
                bool magenta = (y + (int)(i / 3)) % 5 == 0 && i < (size_t)m.w * 3;
                rows.push_back(magenta ? (i % 3 == 1 ? 0 : 255) : (uint8_t)(y * 31 + i * 7));
            }
        seed("bmp", m.name, m.cut + pictures::bmpBytes(header, rows));
    }
}

// WAVs the mixer plays (16-bit PCM, one or two channels, any rate) and some it refuses; and the
// game's own MP3s that fit the loader's buffer.
void soundSeeds() {
    struct Made {
        const char *name;
        int tag, channels, rate, bits, fmtSize;
        std::string between;
        std::string extension = ""; // an extensible format chunk's, after cbSize
    };
    // clang-format off
    const Made made[] = {
        {"stereo-48k.wav",    1, 2, 48000, 16, 16, ""},
        {"mono-44k1.wav",     1, 1, 44100, 16, 16, ""},
        {"mono-48k.wav",      1, 1, 48000, 16, 18, ""},
        {"stereo-22k05.wav",  1, 2, 22050, 16, 18, ""},
        {"8bit.wav",          1, 1, 8000,  8,  16, ""},
        {"float.wav",         3, 2, 48000, 32, 16, ""},
        {"list-chunk.wav",    1, 2, 48000, 16, 16, std::string("LIST\4\0\0\0INFO", 12)},
        {"extensible.wav",    0xFFFE, 2, 44100, 16, 40, "", snd::formatExtension(1)},
    };
    // clang-format on
    for (const Made &m : made) {
        snd::WavFile w;
        w.tag = m.tag;
        w.channels = m.channels;
        w.rate = m.rate;
        w.bits = m.bits;
        w.fmtSize = m.fmtSize;
        w.between = m.between;
        w.cbSize = (uint16_t)m.extension.size();
        w.extension = m.extension;
        w.data = snd::sampleBytes(snd::ramp(96, -40));
        seed("wav", m.name, snd::wavBytes(w));
    }
    const size_t loaderBuffer = 24000; // see fuzz_mp3.cpp
    for (const fs::path &p : filesIn("sound", ".mp3"))
        if (fs::file_size(p) <= loaderBuffer)
            seed("mp3", p.filename().string(), support::readFile(p.string()));
    // What players' files carry: tags around the frames, and an Info frame (the encoder's
    // silent first frame that tells the frame count) in front of them.
    const std::string drop = support::readFile(support::sourcePath("sound/balldrop.mp3"));
    seed("mp3", "tagged.mp3",
         snd::id3v2Tag(snd::coverArt(2000)) + drop + "TAG" + std::string(125, ' '));
    seed("mp3", "tagged-footer.mp3", snd::id3v2Tag("TIT2", true) + drop);
    if (drop.size() > 4) {
        // MPEG-1 layer III: 144 * bit rate / sample rate bytes, plus the padding byte.
        static const int kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                     112, 128, 160, 192, 224, 256, 320, 0};
        static const int hz[4] = {44100, 48000, 32000, 0};
        const unsigned char *h = (const unsigned char *)drop.data();
        const int rate = hz[(h[2] >> 2) & 3], bits = kbps[h[2] >> 4];
        if (rate && bits) {
            std::string info = drop.substr(0, 4);
            info.resize((size_t)(144000 * bits / rate + ((h[2] >> 1) & 1)), '\0');
            const bool mono = (h[3] >> 6) == 3;
            info.replace(4 + (mono ? 17 : 32), 12, std::string("Info\0\0\0\x01\0\0\0\x10", 12));
            seed("mp3", "info-frame.mp3", info + drop);
        }
    }
}

// Save files: the five level numbers, then the five lives, big-endian, in 8192 bytes.
void saveSeeds() {
    auto record = [](std::vector<int32_t> values, size_t size = 8192) {
        std::string b(size, '\0');
        for (size_t i = 0; i < values.size() && 4 * i + 3 < size; i++)
            for (int k = 0; k < 4; k++)
                b[4 * i + k] = (char)((uint32_t)values[i] >> (24 - 8 * k));
        return b;
    };
    seed("save", "free", record({}));
    seed("save", "saved", record({0, 5, 33, 34, 1000000, 15, 3, 1, 9999, 2}));
    seed("save", "damaged", record({4, 1, 2000000000, 9, 0, 6, -3, 2, 0, 0}));
    seed("save", "short", record({3, 0, 0, 0, 0, 8, 0, 0, 0, 0}, 30));
    seed("save", "long", record({1, 2, 3, 4, 5, 5, 4, 3, 2, 1}, 8193));
    seed("save", "empty", "");
}

// Input scripts: the replays, and lines of every kind.
void scriptSeeds() {
    for (const fs::path &p : filesIn("tests/replays", ".txt"))
        seed("script", p.filename().string(), support::readFile(p.string()));
    seed("script", "all-buttons.txt",
         "# quenora input 1 tv=pal level=3\n"
         "2 -\n1 A\n3 LEFT+RIGHT+DOWN+UP  # steering\n"
         "1 B+X+Y+START+Z+L+R\n\n  7\tWLEFT+WRIGHT+WDOWN+WUP+WA+WB+WMINUS+WPLUS+WHOME+W1+W2\r\n");
    seed("script", "bad-count.txt", "0 A\n");
    seed("script", "bad-button.txt", "5 A+\n");
}

// Command lines, a word a line (or NUL-separated).
void optionSeeds() {
    // clang-format off
    const char *const lines[] = {
        "--headless\n--frames\n100",
        "--headless\n--input\nscript.txt\n--trace\ntrace.json\n--record\nrecord.txt",
        "--level=34\n--host-dir\nlevels\n--card-dir=card\n--headless\n--frames=5",
        "--screenshot\n5:a.png\n--tv\npal\n--scale\n2\n--fullscreen",
        "--headless\n--frames\n10\n--audio-out\nout.wav\n--kit-log\nkit.txt\n--pictures",
        "--help",
        "--version",
        "--tv=mpal\n--bogus",
    };
    // clang-format on
    int n = 0;
    for (const char *line : lines)
        seed("options", "line" + std::to_string(n++), line);
    seed("options", "nul-separated", std::string("--headless") + '\0' + "--frames" + '\0' + "3");
}

} // namespace

// The text sources of the built-in levels, as a maker opens them in the editor.
void levelSourceSeeds() {
    for (const fs::path &p : filesIn("tools/levels/src", ".txt"))
        seed("level_source", p.filename().string(), support::readFile(p.string()));
}

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    source = argv[1];
    out = argv[2];
    levelSeeds();
    levelCodeSeeds();
    levelSourceSeeds();
    pictureSeeds();
    bmpSeeds();
    soundSeeds();
    saveSeeds();
    scriptSeeds();
    optionSeeds();
    return 0;
}
