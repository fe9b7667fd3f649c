// Opening an address in a new tab (src/platform/web/services.cpp, the page's browser service).

mergeInto(LibraryManager.library, {
  // 1 when the page could ask for the tab, 0 where there is no window (node).
  quiver_open_tab: function (address) {
    if (typeof window === "undefined" || typeof window.open !== "function") return 0;
    window.open(UTF8ToString(address), "_blank", "noopener");
    return 1;
  },
});
