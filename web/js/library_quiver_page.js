// The page around the game (src/platform/web/page.cpp): its query, the "turn your phone" sign,
// the loading note, and whether it is hidden. The page's own part is web/shell.html.

mergeInto(LibraryManager.library, {
  // The page address's query without its "?", in memory the caller frees.
  quiver_page_query__deps: ["malloc"],
  quiver_page_query: function () {
    var q = (typeof location !== "undefined" && location.search) ? location.search.substring(1) : "";
    var bytes = lengthBytesUTF8(q) + 1;
    var at = _malloc(bytes);
    stringToUTF8(q, at, bytes);
    return at;
  },

  quiver_page_sign: function (portrait) {
    if (typeof document === "undefined") return;
    document.documentElement.classList.toggle("portrait", portrait !== 0);
  },

  quiver_page_ready: function () {
    if (typeof document === "undefined") return;
    document.documentElement.classList.add("ready");
  },

  quiver_page_hidden: function () {
    return typeof document !== "undefined" && document.hidden ? 1 : 0;
  },

  // 1 while a prompt the game asked for is over the page (web/js/app.js keeps the count).
  quiver_page_own_prompt: function () {
    return typeof window !== "undefined" && window.quiverApp && window.quiverApp.ownPrompt &&
      window.quiverApp.ownPrompt() ? 1 : 0;
  },
});
