// The level editor's screen (editor.cpp; the program enters it through main_editor): where it
// draws, in the game's logical units, for a mouse that points at it.
#pragma once

namespace editorlayout {
// The field where the game has it.
constexpr int kFieldX = 160, kFieldY = 30;
// The palette in the column left of it: a block a step, kPaletteColumns to a row.
constexpr int kPaletteX = 10, kPaletteY = 30, kPaletteColumns = 5, kPaletteStep = 26;
} // namespace editorlayout
