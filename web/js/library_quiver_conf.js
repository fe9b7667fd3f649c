// The page's deployment settings (src/platform/web/deployment_file.cpp): quiver.conf beside
// index.html, read once with one same-origin GET before the game starts. The text is handed to
// the game, whose parser is the desktop's; nothing here reads it.

/* global _quiverConfLoaded, URL */

mergeInto(LibraryManager.library, {
  // Calls quiverConfLoaded(kind, status, text): kind 1 with the file's text, 0 when the page has
  // none (404), -1 when it could not be had (another status, a network failure: `text` says why).
  quiver_conf_fetch__deps: ["malloc", "free"],
  quiver_conf_fetch: function () {
    function hand(kind, status, text) {
      var bytes = lengthBytesUTF8(text) + 1;
      var at = _malloc(bytes);
      stringToUTF8(text, at, bytes);
      _quiverConfLoaded(kind, status, at);
      _free(at);
    }
    if (typeof fetch !== "function" || typeof location === "undefined") {
      hand(0, 0, "");
      return;
    }
    // "no-store": a new file takes effect at the next reload, never an old copy.
    var url = new URL("quiver.conf", location.href);
    fetch(url.href, { cache: "no-store", credentials: "same-origin", redirect: "error" }).then(function (answer) {
      if (answer.status === 404) {
        hand(0, 404, "");
        return null;
      }
      if (!answer.ok) {
        hand(-1, answer.status, "the server answered HTTP " + answer.status);
        return null;
      }
      return answer.text().then(function (text) { hand(1, answer.status, text); });
    }).catch(function (err) {
      hand(-1, 0, String((err && err.message) || err));
    });
  },

  // The failure cover, with a reason the player can pass on.
  quiver_page_refuse: function (text) {
    if (typeof document === "undefined") return;
    var root = document.documentElement;
    var line = document.getElementById("failed-text");
    if (line) line.textContent = UTF8ToString(text);
    root.classList.add("failed");
  },
});
