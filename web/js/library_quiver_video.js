// The promo video on the browser's own decoder (src/platform/web/services.cpp, the page's video
// service): a hidden <video> element per stream, in a table by number. The game asks for its
// state and its current picture once a frame (the player's advance): the element's events only
// change the table, so what the browser did enters the game at that point of the frame alone.
// A stream is bounded as on the desktop: its first picture must come within prepareMs, and a
// download that brings nothing for stallMs while the stream waits for it (before its first
// picture, or playing with its time standing still) fails it and ends the download. The time
// counted is that of the game's frames, each gap at most a second: a page away (no frames)
// is not a stream that stalled.

/* global quiverVideos, performance */

mergeInto(LibraryManager.library, {
  $quiverVideos: {
    next: 1,
    table: {},
    // Once a frame: the stream's waits, and its failure when one is past its bound.
    watch: function (entry, play) {
      var v = entry.video, now = performance.now();
      var gap = entry.seen ? Math.min(now - entry.seen, 1000) : 0;
      entry.seen = now;
      var moved = v.currentTime !== entry.at;
      entry.at = v.currentTime;
      var loading = v.readyState < 2;
      var stuck = loading || (play && !v.ended && !v.paused && !moved);
      if (entry.came || !stuck) entry.waiting = 0; else entry.waiting += gap;
      entry.came = false;
      if (loading) entry.loading += gap;
      var why = "";
      if (loading && entry.prepareMs > 0 && entry.loading >= entry.prepareMs)
        why = "no picture within " + Math.round(entry.prepareMs / 1000) + " s";
      else if (entry.stallMs > 0 && entry.waiting >= entry.stallMs)
        why = "the stream failed: nothing came for " + Math.round(entry.stallMs / 1000) + " s";
      if (!why) return;
      entry.error = why;
      v.pause();
      v.removeAttribute("src");  // and its download ends
      v.load();
    },
  },

  // A hidden element loading the address; its number, or 0 where there is no document (node).
  quiver_video_open__deps: ["$quiverVideos"],
  quiver_video_open: function (address, stallMs, prepareMs) {
    if (typeof document === "undefined") return 0;
    var v = document.createElement("video");
    var id = quiverVideos.next++;
    var entry = { video: v, error: "", canvas: null, played: false, drawn: -1, stallMs: stallMs,
                  prepareMs: prepareMs, seen: 0, loading: 0, waiting: 0, came: false, at: -1 };
    v.addEventListener("progress", function () { entry.came = true; });
    v.style.display = "none";
    v.preload = "auto";
    v.playsInline = true;
    v.setAttribute("playsinline", "");
    v.crossOrigin = "anonymous";  // its pixels are read: a server that does not allow it fails
    v.addEventListener("error", function () {
      if (entry.error) return;  // failed already (a stall ends the download)
      var e = v.error;
      var names = ["", "aborted", "a network error", "a decoding error", "an address or format the browser cannot play"];
      entry.error = "the browser cannot play the video: " + (e ? names[e.code] || "error " + e.code : "error") +
        (e && e.message ? " (" + e.message + ")" : "");
    });
    v.src = UTF8ToString(address);
    document.body.appendChild(v);
    quiverVideos.table[id] = entry;
    return id;
  },

  // The stream's state: 0 loading, 1 the first picture is there, 2 ended, 3 failed (the reason
  // through quiver_video_error). Starts playback once `play` is set; a start the browser refuses
  // with sound is tried again without it.
  quiver_video_state__deps: ["$quiverVideos"],
  quiver_video_state: function (id, play) {
    var entry = quiverVideos.table[id];
    if (!entry) return 3;
    var v = entry.video;
    if (entry.error) return 3;
    quiverVideos.watch(entry, play);
    if (entry.error) return 3;
    if (play && !entry.played) {
      entry.played = true;
      var started = v.play();
      if (started && started.catch) {
        started.catch(function () {
          v.muted = true;
          var again = v.play();
          if (again && again.catch) again.catch(function (e) { entry.error = "the browser refused to play the video: " + e; });
        });
      }
    }
    if (v.ended) return 2;
    return v.readyState >= 2 ? 1 : 0;
  },

  quiver_video_duration__deps: ["$quiverVideos"],
  quiver_video_duration: function (id) {
    var entry = quiverVideos.table[id];
    return entry && isFinite(entry.video.duration) ? entry.video.duration : 0;
  },

  // The reason a stream failed, as a string the caller frees.
  quiver_video_error__deps: ["$quiverVideos", "malloc"],
  quiver_video_error: function (id) {
    var entry = quiverVideos.table[id];
    var text = entry ? entry.error : "no such video";
    var bytes = lengthBytesUTF8(text) + 1;
    var at = _malloc(bytes);
    stringToUTF8(text, at, bytes);
    return at;
  },

  // The current picture, scaled to fit maxSide, as RGBA into `out` (room for maxSide * maxSide
  // pixels): its width * 65536 + height, or 0 when there is no new one since the last call.
  quiver_video_picture__deps: ["$quiverVideos"],
  quiver_video_picture: function (id, out, maxSide) {
    var entry = quiverVideos.table[id];
    if (!entry || entry.video.readyState < 2) return 0;
    var v = entry.video;
    if (entry.drawn === v.currentTime && entry.drawn >= 0) return 0;
    var w = v.videoWidth, h = v.videoHeight;
    if (w <= 0 || h <= 0) return 0;
    var scale = Math.min(1, maxSide / Math.max(w, h));
    w = Math.max(1, Math.round(w * scale));
    h = Math.max(1, Math.round(h * scale));
    if (!entry.canvas) entry.canvas = document.createElement("canvas");
    var c = entry.canvas;
    if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
    var g = c.getContext("2d", { willReadFrequently: true });
    try {
      g.drawImage(v, 0, 0, w, h);
      HEAPU8.set(g.getImageData(0, 0, w, h).data, out);
    } catch (e) {
      entry.error = "the video's pictures cannot be read: " + e;
      return 0;
    }
    entry.drawn = v.currentTime;
    return w * 65536 + h;
  },

  quiver_video_close__deps: ["$quiverVideos"],
  quiver_video_close: function (id) {
    var entry = quiverVideos.table[id];
    if (!entry) return;
    entry.video.pause();
    entry.video.removeAttribute("src");
    entry.video.load();
    entry.video.remove();
    delete quiverVideos.table[id];
  },
});
