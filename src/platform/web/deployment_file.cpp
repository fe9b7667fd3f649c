/*
 * Passes one request to the page's JavaScript and its answer back: the callback waits in a static
 * slot until quiverConfLoaded hands it the result as a DeploymentFile.
 */
#include "platform/web/deployment_file.h"

#include <emscripten.h>

#include <utility>

// The page's side: web/js/library_quiver_conf.js.
extern "C" {
void quiver_conf_fetch();
void quiver_page_refuse(const char* text);
}

namespace platform::web {

namespace {
std::function<void(DeploymentFile)>& pending() {
  static std::function<void(DeploymentFile)> f;
  return f;
}
}  // namespace

void fetchDeploymentFile(std::function<void(DeploymentFile)> done) {
  // Stored before the request starts, so it is in place however soon the answer comes.
  pending() = std::move(done);
  quiver_conf_fetch();
}

void refusePage(const std::string& why) { quiver_page_refuse(why.c_str()); }

}  // namespace platform::web

extern "C" {
// Called by quiver_conf_fetch when the GET has ended.
EMSCRIPTEN_KEEPALIVE void quiverConfLoaded(int kind, int status, const char* text) {
  auto done = std::move(platform::web::pending());
  // A moved-from std::function is left unspecified, so it is emptied explicitly: a repeated answer
  // then stops at the check below. Doing it before done() lets the callback start another fetch.
  platform::web::pending() = nullptr;
  if (!done) return;
  platform::web::DeploymentFile file;
  file.kind = kind > 0 ? platform::web::DeploymentFile::Kind::Read
                       : kind == 0 ? platform::web::DeploymentFile::Kind::Missing
                                   : platform::web::DeploymentFile::Kind::Unreadable;
  file.status = status;
  file.text = text ? text : "";
  done(std::move(file));
}
}
