// JavaScript the game's WebAssembly links against. SDL's browser code calls helpers of
// emscripten's own SDL support; naming them here brings them in.
mergeInto(LibraryManager.library, {
  quenora_web_library__deps: ['$autoResumeAudioContext', '$dynCall'],
  quenora_web_library: function () {},
});
