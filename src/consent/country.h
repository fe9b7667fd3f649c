// The geolocation answer and the consent country list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The geolocation answer, decoded by field name. Every field is text; a key that is absent (or
/// null, or holds an object or a list) leaves its field empty, and a number or a flag keeps its
/// JSON text (services of this kind send `lat` and `lon` as numbers). Keys beyond these are
/// ignored.
struct Country {
  std::string query, status, country, countryCode, region, regionName, city, zip, lat, lon,
      timezone, isp, org;
};

/// The answer's record, or nullopt when the body is not one JSON object or is nested deeper than
/// engine::kMaxJsonDepth; `why` (when given) then says which.
std::optional<Country> decodeCountry(std::string_view body, std::string* why = nullptr);

/// True when `code` is, character for character, one of the 23 codes of the countries whose
/// players are asked for consent.
bool isConsentCountry(std::string_view code);
