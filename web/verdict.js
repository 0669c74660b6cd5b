// The verdict worker's side of the page (put before emscripten's script of quenora_verdict):
// the page posts { nr, file } (the level file's bytes, judged as level nr) once; the worker
// judges it when its WebAssembly is ready and posts { states, seconds } as it searches, then
// { states, seconds, line, route } (src/browser/verdictmain.cpp).
var Module = typeof Module !== 'undefined' ? Module : {};
(() => {
  let asked = null, ready = false;
  const judge = () => {
    // (No destructuring here: emscripten's minifier loses it.)
    const nr = asked.nr, file = asked.file;
    asked = null;
    const at = Module._malloc(Math.max(file.length, 1));
    Module.HEAPU8.set(file, at);
    Module._quenora_verdict_judge(nr, at, file.length);
    Module._free(at);
  };
  Module.onRuntimeInitialized = () => { ready = true; if (asked) judge(); };
  self.onmessage = (e) => { asked = e.data; if (ready) judge(); };
})();
