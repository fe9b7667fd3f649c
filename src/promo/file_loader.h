// The downloader of the promo file and its picture: one chain, one completion, then it goes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/world.h"

class FileLoader : public engine::Component {
  QV_COMPONENT(FileLoader)
 public:
  /// Called once with the error text ("" on success).
  std::function<void(std::string)> CompleteMethod;
  std::string error;
  QV_FIELDS(error)

  void LoadCrossPromo(std::string url, std::function<void(std::string)> completeMethod);
  /// Starts a download of the file with no completion (kept for callers of the released game).
  void LoadPromoFile(std::string url);
  engine::Routine LoadFile(std::string url);
  engine::Routine LoadImage(std::string url);
  /// Decodes the file, stores its values and returns the chosen picture address, or nullopt.
  std::optional<std::string> ReadFileContent(const std::string& text);

 private:
  /// One line for a failed download or file: what, its address and why.
  void logFailure(const char* what, const std::string& url, const std::string& why);
  bool imageDone_ = false;
  std::string reason_;  // why the file was refused, for the log
};
