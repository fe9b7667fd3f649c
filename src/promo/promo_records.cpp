/*
 * Chooses the promo file's address by stored country and turns such a file's text into a record.
 * Decoding fills a local record and hands it over only at the end, so one known key of the wrong
 * type rejects the whole file.
 */
#include "promo/promo_records.h"

#include <nlohmann/json.hpp>

std::string CrossPromoSettings::GetFileURL(engine::World& world) const {
  if (!androidStoreSettings.enabled) return "";
  // A country that was never stored reads as "other" and falls through to the last link, as does
  // "us", since case matters.
  std::string c = world.settings().getText("CountryCode", "other");
  if (c == "US") return androidStoreSettings.USAexternalFileLink;
  if (c == "TR") return androidStoreSettings.TRexternalFileLink;
  return androidStoreSettings.OTHERexternalFileLink;
}

std::optional<PromoFile> PromoFile::decode(std::string_view text) {
  // With exceptions off, malformed text comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  PromoFile f;
  auto text_of = [&](const char* key, std::string& into) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    into = it->get<std::string>();
    return true;
  };
  if (!text_of("gameName", f.gameName) || !text_of("storeLink", f.storeLink) ||
      !text_of("VideoUrls", f.VideoUrls))
    return std::nullopt;
  if (auto it = j.find("adsCounts"); it != j.end() && !it->is_null()) {
    if (it->is_string()) f.adsCounts = it->get<std::string>();
    else if (it->is_number_integer()) f.adsCounts = it->dump();
    else return std::nullopt;
  }
  if (auto it = j.find("imageUrls"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) return std::nullopt;
    // Drops the initial empty entry: an empty array gives no addresses, a missing key leaves one
    // empty string.
    f.imageUrls.clear();
    for (const auto& u : *it) {
      if (!u.is_string()) return std::nullopt;
      f.imageUrls.push_back(u.get<std::string>());
    }
  }
  return f;
}
