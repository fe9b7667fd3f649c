/*
 * Keeps the state of cross-promotion between runs: texts and counters under fixed settings keys,
 * and the picture as one file. FileLoader writes the campaign's values and then its picture;
 * PromoPopup reads the picture, store address and picture name back and records a tap. The
 * functions hold no state of their own, so writer and reader meet only through the key strings,
 * and a key has to be spelled the same in both, "GameExtries" included.
 */
#include "promo/save_values.h"

void SaveValues::SaveGameName(engine::World& w, const std::string& gameName) {
  auto& s = w.settings();
  // A new campaign's name and its reset counts go together: never the name with the old counts.
  engine::SettingsBatch batch(s);
  // The old name must be compared before line's end overwrites it. With "A" stored and 4 entries
  // counted, loading "A" again keeps the 4, while "B" sets both counters to 0. With no name stored
  // yet, the counters are left alone.
  if (s.has("GameName") && s.getText("GameName", "") != gameName) {
    s.setInt("GameExtries", 0);
    s.setInt("PromoClicked", 0);
  }
  s.setText("GameName", gameName);
}

void SaveValues::SaveVideoUrl(engine::World& w, const std::string& videourl) {
  w.settings().setText("videourlId", videourl);
}

void SaveValues::AdsCount(engine::World& w, const std::string& adsCount) {
  // Kept as text and not checked to be a number: decode passes a string through as it is, and an
  // integer 3 arrives here as "3".
  w.settings().setText("AdsCount", adsCount);
}

void SaveValues::SaveURL(engine::World& w, const std::string& storeLink) {
  w.settings().setText("GameUrl", storeLink);
}

void SaveValues::IncreaseGameEntries(engine::World& w) {
  w.settings().setInt("GameExtries", w.settings().getInt("GameExtries", 0) + 1);
}

// The mark stays at 1 until SaveGameName meets a different game name.
void SaveValues::PromoCLicked(engine::World& w) { w.settings().setInt("PromoClicked", 1); }

void SaveValues::SavePictureName(engine::World& w, const std::string& pictureName) {
  w.settings().setText("PictureID", pictureName);
}

std::string SaveValues::GetPictureName(engine::World& w) { return w.settings().getText("PictureID", ""); }

bool SaveValues::SaveTexture(engine::World& w, const engine::Picture& texture) {
  std::vector<std::uint8_t> png = w.pictures().encodePng(texture);
  // An empty result means the encoding failed; returning here leaves the previous picture file in
  // place.
  if (png.empty()) {
    w.log().warning("the promo picture cannot be encoded as PNG");
    return false;
  }
  std::string why;
  if (!w.files().write(kPictureFile, png, &why)) {
    w.log().warning("the promo picture cannot be saved: " + why);
    return false;
  }
  return true;
}

std::string SaveValues::GetURL(engine::World& w) { return w.settings().getText("GameUrl", ""); }

engine::PictureRef SaveValues::LoadSprite(engine::World& w) {
  // Having no file is a normal state and gives null without a warning, unlike the read and decode
  // failures below.
  if (!w.files().exists(kPictureFile)) return nullptr;  // none downloaded yet
  auto bytes = w.files().read(kPictureFile, kMaxPictureBytes);
  if (!bytes) {
    w.log().warning(std::string("promo picture failed (") + kPictureFile + "): it cannot be read, or is over " +
                    std::to_string(kMaxPictureBytes) + " bytes");
    return nullptr;
  }
  engine::PictureRef p = w.pictures().decode(*bytes, kMaxPictureSide);
  if (!p) w.log().warning(std::string("promo picture failed (") + kPictureFile + "): it does not decode");
  return p;
}

bool SaveValues::IsTextureDownloaded(engine::World& w) { return w.files().exists(kPictureFile); }

// Tests only that the key exists, not what its text holds.
bool SaveValues::IsLinkStored(engine::World& w) { return w.settings().has("GameUrl"); }

int SaveValues::GetNumberOfEntries(engine::World& w) { return w.settings().getInt("GameExtries", 0); }

bool SaveValues::PromoWasClicked(engine::World& w) {
  return w.settings().has("PromoClicked") && w.settings().getInt("PromoClicked", 0) == 1;
}

std::string SaveValues::GetVideoUrl(engine::World& w) {
  // With nothing stored this gives "", which is logged and returned like an address.
  std::string url = w.settings().getText("videourlId", "");
  w.log().info("Video Url: " + url);
  return url;
}
