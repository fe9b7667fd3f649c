// The browser's store of the stored settings (src/platform/web/browser_store.cpp): a folder of
// emscripten's file system kept in IndexedDB.

/* global _quiverStoreSaved, _quiverStoreLoaded */

mergeInto(LibraryManager.library, {
  // FS.syncfs(false) copies the in-memory files of every mounted store folder into IndexedDB;
  // the game hears the outcome through quiverStoreSaved.
  quiver_store_copy__deps: ["$FS", "malloc", "free"],
  quiver_store_copy: function () {
    FS.syncfs(false, function (err) {
      var text = err ? String(err.message || err.errno || err) : "";
      var bytes = lengthBytesUTF8(text) + 1;
      var at = _malloc(bytes);
      stringToUTF8(text, at, bytes);
      _quiverStoreSaved(err ? 0 : 1, at);
      _free(at);
    });
  },

  // Mounts the store at `folder` and reads it in; the game hears the outcome through
  // quiverStoreLoaded.
  quiver_store_mount__deps: ["$FS", "$IDBFS"],
  quiver_store_mount: function (folder) {
    var path = UTF8ToString(folder);
    try {
      FS.mkdirTree(path);
      FS.mount(IDBFS, {}, path);
    } catch (e) {
      console.error("stored settings: the browser's store cannot be mounted at " + path + " (" + e +
                    "); this page keeps them in memory only");
      _quiverStoreLoaded(0);
      return;
    }
    FS.syncfs(true, function (err) {
      if (err) {
        console.error("stored settings: the browser's store cannot be read (" + (err.message || err.errno || err) +
                      "); the game starts with defaults");
      }
      _quiverStoreLoaded(err ? 0 : 1);
    });
  },
});
