// Block codes: what a level's cell holds and what it does when the ball meets it. The game,
// the level tools and the tests read them from here.
#pragma once

namespace blockcode {

// clang-format off
constexpr int kEmpty            = 0;
constexpr int kDestroyableFirst = 1;  // 1..9: destroyed by a ball of colour code - 1
constexpr int kDestroyableLast  = 9;
constexpr int kDeadly           = 10; // the ball explodes
constexpr int kColourBlockFirst = 11; // 11..19: gives the ball colour code - 11
constexpr int kColourBlockLast  = 19;
constexpr int kFiller           = 20; // turns the ball like a wall, for space it never reaches
constexpr int kMovableFirst     = 21; // 21..29: pushed one cell by a ball of colour code - 21
constexpr int kMovableLast      = 29;
constexpr int kWallFirst        = 30; // 30 and above: walls
constexpr int kSilentWall       = 30; // the only wall that turns the ball without a sound
constexpr int kWallLast         = 44; // the highest code with a tile of its own
constexpr int kTiles            = 45; // tiles 0..44 of resources/blocks.png
constexpr int kColours          = 9;  // ball colours 0..8

// resources/blocks-marked.png, the picture the colour marks option shows: tiles 0..44 as in
// blocks.png, a colour's blocks carrying its mark; below them, cut into cells of kBadgeSize,
// the badge of each ball colour (cell kBadgeFirst + colour), shown beside the status lines.
constexpr int kBadgeSize        = 32;
constexpr int kBadgeFirst       = 15; // the first cell of the picture's last two rows of badges
constexpr int kBadgeCells       = kBadgeFirst + kColours;

// The wall pieces' tiles: stripes on the sides that face open field.
constexpr int kFrameBottomLeft  = 30;
constexpr int kFrameBottom      = 31;
constexpr int kFrameBottomRight = 32;
constexpr int kFrameTopLeft     = 33;
constexpr int kFrameTop         = 34;
constexpr int kFrameTopRight    = 35;
constexpr int kBrickWall        = 36;
constexpr int kFrameLeft        = 37;
constexpr int kFrameRight       = 38;
constexpr int kWallPost         = 39; // free-standing, striped all round
constexpr int kBarHorizontal    = 40;
constexpr int kBarVertical      = 41;
constexpr int kBarLeftEnd       = 42;
constexpr int kBarRightEnd      = 43;
constexpr int kBarJunction      = 44; // where bars meet or cross
// clang-format on

constexpr bool isDestroyable(int code) {
    return code >= kDestroyableFirst && code <= kDestroyableLast;
}
constexpr bool isColourBlock(int code) {
    return code >= kColourBlockFirst && code <= kColourBlockLast;
}
constexpr bool isMovable(int code) {
    return code >= kMovableFirst && code <= kMovableLast;
}
constexpr bool isWall(int code) {
    return code >= kWallFirst;
}
// The colour of a destroyable, colour or movable block.
constexpr int blockColour(int code) {
    return (code - 1) % 10;
}

} // namespace blockcode
