// Web requests on libcurl's multi interface, driven from the frame loop.
//
// Every transfer runs inside curl_multi_perform, called by poll() once per frame at step (a);
// nothing here blocks a frame (name lookups run on curl's resolver threads). Pictures are decoded
// on a worker thread of this backend and handed over at a later poll. Caps (WebLimits) are set on
// every request: connect and total timeouts, a low-speed abort, body caps counted as the body
// arrives (curl does not enforce a file size it was not told), picture size checked from the file
// header before any pixel is decoded. Only http and https, for the request and every redirect.
#pragma once

#include <memory>

#include "engine/log.h"
#include "engine/web.h"

namespace platform {


struct CurlWebOptions {
  engine::WebLimits limits;
  /// 0 (the window): poll() never waits. Above 0 (the headless runner): poll() waits up to this
  /// many real seconds for requests in flight to end, so an answer that comes at once always
  /// enters the same frame, and a stalled server holds a run to real time rather than racing
  /// past it. Either way each request ends within its caps.
  double settleSeconds = 0;
};

/// The libcurl backend. Logs once if the library cannot start; requests then fail as connection
/// errors.
std::unique_ptr<engine::Web> openCurlWeb(const CurlWebOptions& options, engine::Log& log);

}  // namespace platform
