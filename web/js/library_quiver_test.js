// The page's test hooks (src/main/web_main.cpp), installed only when the page's address carries
// "?test": window.quiver.run(LINE) applies one line of the script runner's language before the
// next frame and returns "" or the runner's error; window.quiver.dump() returns the runner's
// dump of the state now, as JSON text.

mergeInto(LibraryManager.library, {
  quiver_test_install: function () {
    if (typeof window === "undefined") return;
    window.quiver = Object.freeze({
      run: function (line) {
        return Module.ccall("quiverTestRun", "string", ["string"], [String(line)]);
      },
      dump: function () {
        return Module.ccall("quiverTestDump", "string", [], []);
      },
    });
  },
});
