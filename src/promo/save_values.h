// Class-wide operations over the stored settings and the picture file of cross-promotion.
// Every stored write is committed at once (the settings store commits each write).
#pragma once

#include <string>
#include <string_view>

#include "engine/world.h"

class SaveValues {
 public:
  /// The picture file's name in the data folder. It holds PNG bytes whatever its extension.
  static constexpr const char* kPictureFile = "PromoImage.jpg";
  /// Largest picture file read back.
  static constexpr std::size_t kMaxPictureBytes = std::size_t(72) << 20;  // a 4096 × 4096 PNG, uncompressible
  static constexpr int kMaxPictureSide = 4096;

  static void SaveGameName(engine::World& w, const std::string& gameName);
  static void SaveVideoUrl(engine::World& w, const std::string& videourl);
  static void AdsCount(engine::World& w, const std::string& adsCount);
  static void SaveURL(engine::World& w, const std::string& storeLink);
  static void IncreaseGameEntries(engine::World& w);
  static void PromoCLicked(engine::World& w);
  static void SavePictureName(engine::World& w, const std::string& pictureName);
  static std::string GetPictureName(engine::World& w);
  /// Encodes the picture as PNG and replaces the picture file. False when it could not.
  static bool SaveTexture(engine::World& w, const engine::Picture& texture);
  static std::string GetURL(engine::World& w);
  /// The picture file decoded (PNG or JPEG by content), or null when it is missing or bad.
  static engine::PictureRef LoadSprite(engine::World& w);
  static bool IsTextureDownloaded(engine::World& w);
  static bool IsLinkStored(engine::World& w);
  static int GetNumberOfEntries(engine::World& w);
  static bool PromoWasClicked(engine::World& w);
  static std::string GetVideoUrl(engine::World& w);
};
