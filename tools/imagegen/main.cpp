// imagegen: draws the game's pictures into a folder.
//
//   imagegen <output folder> [font folder]
//   imagegen --check <folder>
//   imagegen --icons <output folder>
//
// The font folder holds the DejaVu TrueType files (Debian's
// fonts-dejavu-core and fonts-dejavu-extra). After writing, every picture is
// read back and checked; any problem makes the program fail. --check only
// runs those checks on pictures already in a folder. --icons draws the application icon at
// each of its sizes instead (quenora-N.png) and checks those.
#include "generators.h"

#include <cstdio>
#include <iterator>
#include <string>

using namespace imagegen;

namespace {

int writeIcons(const std::string &outDir) {
    std::string error;
    for (const int size : kIconSizes)
        if (!writePng(outDir + "/quenora-" + std::to_string(size) + ".png", makeIcon(size),
                      error)) {
            fprintf(stderr, "imagegen: %s\n", error.c_str());
            return 1;
        }
    const int problems = checkIcons(outDir);
    if (problems) {
        fprintf(stderr, "imagegen: %d problem(s) in the written icons\n", problems);
        return 1;
    }
    printf("imagegen: wrote and checked %zu icons in %s\n", kIconSizes.size(), outDir.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr,
                "usage: %s <output folder> [font folder]\n       %s --check <folder>\n"
                "       %s --icons <output folder>\n",
                argv[0], argv[0], argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "--check") {
        if (argc != 3)
            return 2;
        const int problems = checkResources(argv[2]);
        printf("imagegen: %d problem(s) in %s\n", problems, argv[2]);
        return problems ? 1 : 0;
    }
    if (std::string(argv[1]) == "--icons")
        return argc == 3 ? writeIcons(argv[2]) : 2;
    const std::string outDir = argv[1];
    const std::string fontDir = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu";

    std::string error;
    Image large, small;
    if (!makeLargeFont(fontDir, large, error) || !makeSmallFont(fontDir, small, error)) {
        fprintf(stderr, "imagegen: %s\n", error.c_str());
        return 1;
    }
    const struct {
        const char *name;
        Image image;
    } outputs[] = {
        {"blocks.png", makeBlocks()},       {"blocks-marked.png", makeMarkedBlocks()},
        {"balls.png", makeBalls()},         {"zip.png", makeZip()},
        {"explosion.png", makeExplosion()}, {"beastwars.png", std::move(large)},
        {"helmet.png", std::move(small)},
    };
    for (const auto &out : outputs) {
        if (!writePng(outDir + "/" + out.name, out.image, error)) {
            fprintf(stderr, "imagegen: %s\n", error.c_str());
            return 1;
        }
    }
    const int problems = checkResources(outDir);
    if (problems) {
        fprintf(stderr, "imagegen: %d problem(s) in the written pictures\n", problems);
        return 1;
    }
    printf("imagegen: wrote and checked %zu pictures in %s\n", std::size(outputs), outDir.c_str());
    return 0;
}
