#include "consent/country.h"

#include <nlohmann/json.hpp>

namespace {

constexpr std::string_view kConsentCountries[] = {
    "BE", "CY", "DE", "DK", "EE", "ES", "FI", "FR", "GR", "HU", "IE", "IT",
    "LT", "LU", "LV", "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK",
};

void take(const nlohmann::json& j, const char* key, std::string& into) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_string())
    into = it->get<std::string>();
  else if (it->is_number() || it->is_boolean())
    into = it->dump();
}

}  // namespace

std::optional<Country> decodeCountry(std::string_view body) {
  // No exceptions: a body that does not parse is simply not a record.
  nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  Country c;
  take(j, "query", c.query);
  take(j, "status", c.status);
  take(j, "country", c.country);
  take(j, "countryCode", c.countryCode);
  take(j, "region", c.region);
  take(j, "regionName", c.regionName);
  take(j, "city", c.city);
  take(j, "zip", c.zip);
  take(j, "lat", c.lat);
  take(j, "lon", c.lon);
  take(j, "timezone", c.timezone);
  take(j, "isp", c.isp);
  take(j, "org", c.org);
  return c;
}

bool isConsentCountry(std::string_view code) {
  for (std::string_view c : kConsentCountries)
    if (c == code) return true;
  return false;
}
