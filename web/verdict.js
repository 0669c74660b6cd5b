// The verdict workers' side of the page (put before emscripten's script of quenora_verdict),
// answering the page's messages (src/browser/verdictmain.cpp):
//   { nr, file, helped }   judges the level file's bytes as level nr, posting { states, seconds }
//                          as it searches, then { states, seconds, line, route }; with helped, a
//                          route found first posts { help: { route, seconds, bytes } } for the
//                          helper, and the line waits for the helper's { trials, stop };
//   { help: { nr, file, route, seconds, bytes } }  the helper's half of the forgiveness, posting
//                          { trials, stop }.
// Messages that come before the WebAssembly is ready wait for it.
var Module = typeof Module !== 'undefined' ? Module : {};
(() => {
  const waiting = [];
  let ready = false;
  // The bytes of ARRAY (of BYTES bytes an element) in the worker's memory, for CALL.
  const withBytes = (array, call) => {
    const bytes = array.length * array.BYTES_PER_ELEMENT;
    const at = Module._malloc(Math.max(bytes, 2));
    Module.HEAPU8.set(new Uint8Array(array.buffer, array.byteOffset, bytes), at);
    try {
      return call(at, array.length);
    } finally {
      Module._free(at);
    }
  };
  // (No destructuring here: emscripten's minifier loses it.)
  const take = (asked) => {
    if (asked.help) {
      const help = asked.help;
      withBytes(help.file, (file, size) => withBytes(help.route, (route, frames) =>
        Module._quenora_verdict_help(help.nr, file, size, route, frames, help.seconds, help.bytes)));
    } else if (asked.trials) {
      withBytes(asked.trials, (at, count) => Module._quenora_verdict_finish(at, count, asked.stop));
    } else {
      withBytes(asked.file, (file, size) => Module._quenora_verdict_judge(asked.nr, file, size, asked.helped ? 1 : 0));
    }
  };
  Module.onRuntimeInitialized = () => {
    ready = true;
    while (waiting.length) take(waiting.shift());
  };
  self.onmessage = (e) => {
    if (ready) take(e.data);
    else waiting.push(e.data);
  };
})();
