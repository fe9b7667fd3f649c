/*
 * Chooses the promo file's address by stored country and decodes the downloaded text into a local
 * record that is handed out only when no check refuses it, so FileLoader::ReadFileContent never
 * stores values from a refused file.
 */
#include "promo/promo_records.h"

#include <nlohmann/json.hpp>

#include "engine/json_depth.h"

std::string CrossPromoSettings::GetFileURL(engine::World& world) const {
  if (!androidStoreSettings.enabled) return "";
  // The match is exact: "us", or no stored country at all, gets the OTHER address.
  std::string c = world.settings().getText("CountryCode", "other");
  if (c == "US") return androidStoreSettings.USAexternalFileLink;
  if (c == "TR") return androidStoreSettings.TRexternalFileLink;
  return androidStoreSettings.OTHERexternalFileLink;
}

std::optional<PromoFile> PromoFile::decode(std::string_view text, std::string* why) {
  auto refuse = [why](std::string reason) -> std::optional<PromoFile> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (!engine::jsonDepthWithin(text))
    return refuse("it is nested deeper than " + std::to_string(engine::kMaxJsonDepth) + " levels");
  // With exceptions off, malformed text comes back as a discarded value, which the next line
  // refuses.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return refuse("it is not one JSON object");
  PromoFile f;
  auto text_of = [&](const char* key, std::string& into) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    into = it->get<std::string>();
    return true;
  };
  for (auto [key, into] : {std::pair{"gameName", &f.gameName}, std::pair{"storeLink", &f.storeLink},
                           std::pair{"VideoUrls", &f.VideoUrls}})
    if (!text_of(key, *into)) return refuse(std::string("\"") + key + "\" is not a text");
  // Whole is judged by how the number is written: 3 is kept as "3", while 3.0 parses as a float
  // and is refused.
  if (auto it = j.find("adsCounts"); it != j.end() && !it->is_null()) {
    if (it->is_string()) f.adsCounts = it->get<std::string>();
    else if (it->is_number_integer()) f.adsCounts = it->dump();
    else return refuse("\"adsCounts\" is neither a text nor a whole number");
  }
  if (auto it = j.find("imageUrls"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) return refuse("\"imageUrls\" is not a list");
    // The record starts with one empty address, which a file without this key keeps. Clearing
    // drops it, so an empty list stays empty and ReadFileContent can report it.
    f.imageUrls.clear();
    for (const auto& u : *it) {
      if (!u.is_string()) return refuse("\"imageUrls\" holds something other than a text");
      f.imageUrls.push_back(u.get<std::string>());
    }
  }
  return f;
}
