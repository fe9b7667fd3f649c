// ESLint's rules for the page's JavaScript (scripts/lint_js). The library files are read by
// emscripten, which puts each function into the page's script: they are plain scripts of one
// mergeInto call, and they use the runtime's names below. A file's own names (its $QuiverNAME
// state object, the game's functions it calls back) it declares itself: /* global QuiverNAME */.
// CommonJS, so that @eslint/js is found beside ESLint (NODE_PATH), outside the repository.
const js = require("@eslint/js");

module.exports = [
  js.configs.recommended,
  {
    files: ["**/library_*.js"],
    languageOptions: {
      ecmaVersion: 2015,
      sourceType: "script",
      globals: {
        // the browser and node
        AbortController: "readonly", Uint8Array: "readonly", clearTimeout: "readonly",
        console: "readonly", document: "readonly", fetch: "readonly", location: "readonly",
        setTimeout: "readonly", window: "readonly",
        // emscripten's library and runtime
        mergeInto: "readonly", LibraryManager: "readonly", Module: "readonly",
        HEAPF64: "readonly", HEAPU8: "readonly", UTF8ToString: "readonly",
        lengthBytesUTF8: "readonly", stringToUTF8: "readonly", _malloc: "readonly", _free: "readonly",
        FS: "readonly", IDBFS: "readonly",
      },
    },
    rules: {
      "no-var": "off",
      eqeqeq: "error",
      "no-implicit-globals": "error",
      "no-undef": "error",
      "no-unused-vars": ["error", { args: "none" }],
      strict: "off",
    },
  },
  {
    // The page's own scripts, loaded by index.html (app.js) and as its service worker (sw.js):
    // scripts/web copies them beside index.html.
    files: ["**/app.js"],
    languageOptions: {
      ecmaVersion: 2017,
      sourceType: "script",
      globals: {
        console: "readonly", document: "readonly", location: "readonly", navigator: "readonly",
        window: "readonly", matchMedia: "readonly", requestAnimationFrame: "readonly",
        performance: "readonly", setTimeout: "readonly", getComputedStyle: "readonly",
        innerWidth: "readonly", innerHeight: "readonly", devicePixelRatio: "readonly",
      },
    },
    rules: { "no-var": "off", eqeqeq: "error", "no-undef": "error", "no-unused-vars": ["error", { args: "none" }] },
  },
  {
    files: ["**/sw.js"],
    languageOptions: {
      ecmaVersion: 2017,
      sourceType: "script",
      globals: {
        self: "readonly", caches: "readonly", fetch: "readonly", Request: "readonly",
        Response: "readonly", URL: "readonly", console: "readonly", importScripts: "readonly",
        __QUIVER_FILES__: "readonly",  // the build's files, written in by scripts/web
      },
    },
    rules: { eqeqeq: "error", "no-undef": "error", "no-unused-vars": ["error", { args: "none" }] },
  },
];
