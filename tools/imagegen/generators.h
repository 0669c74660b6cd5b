// The seven pictures of the game, the application icon, and the checks that read them back.
#pragma once

#include "image.h"

#include <array>
#include <string>

namespace imagegen {

// Ball colours 0..8; block tiles 1+c, 11+c and 21+c share them.
extern const std::array<Rgba, 9> kBallColors;

// Advance widths of characters 32..127 as the font loader must measure them.
extern const std::array<int, 96> kLargeFontWidths;
extern const std::array<int, 96> kSmallFontWidths;

Image makeBlocks();
// blocks.png with a mark of each colour's own shape on its blocks, and the ball colours' badges
// (see blockcode.h).
Image makeMarkedBlocks();
// Draws block tile TILE of a blocks picture as a raised block of colour FACE.
void drawBlock(Image &img, int tile, Rgba face);
Image makeBalls();
Image makeZip();
Image makeExplosion();

// The application icon's sizes in pixels, and the icon drawn at one of them.
extern const std::array<int, 8> kIconSizes;
Image makeIcon(int size);

// fontDir holds the DejaVu TrueType files.
bool makeLargeFont(const std::string &fontDir, Image &out, std::string &error);
bool makeSmallFont(const std::string &fontDir, Image &out, std::string &error);

// Reads the written pictures from dir and checks sizes, formats, key colours
// and the font widths the way the game's loaders see them. Each problem is
// printed; returns the number of problems.
int checkResources(const std::string &dir);
// Checks the icons quenora-N.png in dir the same way: size, format, transparent corners and an
// opaque middle.
int checkIcons(const std::string &dir);

} // namespace imagegen
