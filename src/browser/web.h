// What the browser adds around the kit: the memory card's folder kept in the browser's storage
// (IndexedDB), and the frame's wait on the browser's animation frames. Everywhere else these
// calls do nothing.
#pragma once

#include <string>

// Mounts DIR on the browser's storage and loads what it holds; returns once it is loaded.
void kitWebMountCard(const std::string &dir);
// Stores the card's folder in the browser's storage, in the background; after every write.
void kitWebCardStored();
// Waits for the browser's next animation frame, letting it draw and handle its events.
void kitWebNextAnimationFrame();
// The largest whole multiple of a WIDTH x HEIGHT picture that fits the page's window in device
// pixels, at least 1 (0 elsewhere): the canvas is drawn at that size, and the page scales it
// the rest of the way.
int kitWebWholeMultiple(int width, int height);
// Milliseconds on the browser's clock (0 elsewhere).
double kitWebNow();
