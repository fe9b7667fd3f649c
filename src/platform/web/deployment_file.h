// The page's deployment settings file: quiver.conf beside index.html, in the --config format.
#pragma once

#include <functional>
#include <string>

namespace platform::web {

/// What the one GET of quiver.conf found.
struct DeploymentFile {
  enum class Kind { Missing, Read, Unreadable };
  Kind kind = Kind::Missing;
  int status = 0;    // HTTP status (0 without an answer)
  std::string text;  // the file (Read) or why it could not be had (Unreadable)
};

/// Starts the GET; `done` runs from the browser's event loop once it has ended. One at a time.
void fetchDeploymentFile(std::function<void(DeploymentFile)> done);

/// Covers the page with the failure note, saying `why` (a bad deployment file names its line).
void refusePage(const std::string& why);

}  // namespace platform::web
