// The settings records of cross-promotion and the promo file's record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/world.h"

/// Per-store settings. The addresses belong to the deployment; these are the released defaults.
struct PlatformSettings {
  static constexpr const char* kDefaultFileLink = "https://promo.quiver-game.invalid/promo.json";
  bool enabled = false;
  std::string OTHERexternalFileLink = kDefaultFileLink;
  std::string USAexternalFileLink = kDefaultFileLink;
  std::string TRexternalFileLink = kDefaultFileLink;
};

/// The record loaded by name ("CrossPromoSettingsData") from the app's resources.
struct CrossPromoSettings {
  static constexpr const char* kResourceName = "CrossPromoSettingsData";
  PlatformSettings androidStoreSettings;
  int nrOfTimesToShow = 5;
  bool doNotShowAfterImageClick = true;
  bool allowMultipleDisplaysPerSession = false;
  engine::TemplateRef crossPromoPopup = nullptr;

  /// The promo file address for the stored country ("US", "TR", anything else), or "" when
  /// cross-promotion is off for this store.
  std::string GetFileURL(engine::World& world) const;
  /// The record in a world's resources, or nullptr.
  static CrossPromoSettings* Load(engine::World& world) {
    return world.resources().find<CrossPromoSettings>(kResourceName);
  }
};

/// One region's promo file, decoded by field name.
struct PromoFile {
  std::string gameName;
  std::string storeLink;
  std::string VideoUrls;
  std::string adsCounts;
  std::vector<std::string> imageUrls{""};

  /// Decodes a promo file. Keys it does not know are ignored and keys it lacks keep their initial
  /// values; "adsCounts" may be a string or a JSON integer (kept as its decimal text). nullopt
  /// when the text is not one JSON object, is nested deeper than engine::kMaxJsonDepth or a
  /// known key has the wrong type; `why` (when given) then says which.
  static std::optional<PromoFile> decode(std::string_view text, std::string* why = nullptr);
};
