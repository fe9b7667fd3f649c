// The browser build's web requests (fetch() through the page's script) against awkward answers
// from a loopback server (fetch_server.py), run under node by scripts/web_fetch_check. Each case
// is one request with the outcome, status and reason it must end with; answers must come only
// at a poll. Prints one line a case and exits 0 when all hold.
//
// A .cc file: the desktop build takes every tests/*/*.cpp for a GoogleTest suite.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/web.h"
#include "platform/web/services.h"

namespace {

using engine::WebKind;
using engine::WebOutcome;

struct Case {
  const char* path;  // on the server, or a whole address when it has a scheme
  WebKind kind;
  WebOutcome outcome;
  long status;
  const char* reason;  // part of the reason, or of the body on success
  engine::WebRequestRef request;
  bool reported = false;
};

std::vector<Case> cases;
std::unique_ptr<engine::Web> web;
int polls = 0, failures = 0;
double startedAt = 0;

void poll() {
  ++polls;
  web->poll();
  bool all = true;
  for (Case& c : cases) {
    if (c.reported) continue;
    if (!c.request->done()) {
      all = false;
      continue;
    }
    c.reported = true;
    const engine::WebResponse& r = c.request->response();
    std::string text = r.ok() && c.kind == WebKind::Text ? r.text : r.error;
    if (r.picture) text = std::to_string(r.picture->width) + "x" + std::to_string(r.picture->height);
    const bool good = r.result == c.outcome && r.status == c.status && text.find(c.reason) != std::string::npos;
    if (!good) ++failures;
    std::printf("%s %-40s %s, status %ld, \"%s\" (after %.1f s)\n", good ? "ok  " : "FAIL", c.path,
                engine::webOutcomeName(r.result), r.status, text.c_str(),
                (emscripten_get_now() - startedAt) / 1000);
  }
  if (all || emscripten_get_now() - startedAt > 20000) {
    if (!all) {
      std::printf("FAIL some requests never ended\n");
      ++failures;
    }
    if (web->inFlight() != 0) {
      std::printf("FAIL %zu requests still in flight\n", web->inFlight());
      ++failures;
    }
    std::printf("%s: %d of %zu cases failed\n", failures ? "FAIL" : "ok", failures, cases.size());
    emscripten_force_exit(failures ? 1 : 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fetch-check http://127.0.0.1:PORT\n");
    return 2;
  }
  const std::string base = argv[1];
  engine::WebLimits limits;
  limits.connectSeconds = 1;
  limits.lowSpeedSeconds = 2;
  limits.totalSeconds = 6;
  limits.textBytes = 1000;
  limits.pictureBytes = 200000;
  limits.pictureMaxSide = 64;
  web = platform::web::openFetchWeb(limits);
  using O = WebOutcome;
  const WebKind T = WebKind::Text, P = WebKind::Picture;
  cases = {
      {"/ok", T, O::Success, 200, "{\"country\":\"TR\"}"},
      {"/404", T, O::ProtocolError, 404, "HTTP status 404"},
      {"/big", T, O::DataProcessingError, 200, "larger than its cap of 1000 bytes"},
      {"/bigchunked", T, O::DataProcessingError, 200, "larger than its cap of 1000 bytes"},
      {"/redirect", T, O::Success, 200, "TR"},
      {"/redirfile", T, O::ConnectionError, 0, "no answer"},
      {"/pic.png", P, O::Success, 200, "32x16"},
      {"/hugepic.png", P, O::DataProcessingError, 200, "over the cap of 64 each way"},
      {"/notpic", P, O::DataProcessingError, 200, "not a PNG or JPEG picture"},
      {"/slowbody", T, O::ConnectionError, 200, "stalled for 2 s"},
      {"/stall", T, O::ConnectionError, 0, "no answer within 3 s"},
      {"/trickle", T, O::ConnectionError, 200, "longer than 6 s"},
      {"file:///etc/passwd", T, O::ConnectionError, 0, "not an http or https address"},
      {"http://127.0.0.1:1/refused", T, O::ConnectionError, 0, "no answer"},
  };
  for (Case& c : cases) {
    const std::string url = std::string(c.path).find("://") == std::string::npos ? base + c.path : c.path;
    c.request = web->start(url, c.kind);
  }
  web->start(base + "/stall", WebKind::Text);  // dropped at once: the first poll ends it
  for (const Case& c : cases)
    if (c.request->done()) {
      std::printf("FAIL %s was answered before any poll\n", c.path);
      ++failures;
    }
  startedAt = emscripten_get_now();
  emscripten_set_main_loop(poll, 30, 1);
  return 0;
}
