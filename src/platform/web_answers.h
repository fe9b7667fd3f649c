// What the web backends (libcurl on the desktop, fetch() in the browser) make of an answer the
// same way: a failure with its reason, and a downloaded picture held to its caps.
#pragma once

#include <string>

#include "engine/web.h"

namespace platform {

/// A response with `outcome`, the reason `why` and the answer's status (0: none came).
engine::WebResponse webFailure(engine::WebOutcome outcome, std::string why, long status = 0);

/// A picture request's body as a response: success with the decoded picture (and the file's
/// bytes kept), or a data-processing error for a body that is not a PNG or JPEG picture, one
/// whose header declares more than `maxSide` pixels either way (checked before any pixel is
/// decoded), or one that does not decode. Safe to call from any thread.
engine::WebResponse pictureAnswer(std::string bytes, long status, int maxSide);

}  // namespace platform
