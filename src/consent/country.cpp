#include "consent/country.h"

#include <nlohmann/json.hpp>

#include "engine/json_depth.h"

namespace {

constexpr std::string_view kConsentCountries[] = {
    "BE", "CY", "DE", "DK", "EE", "ES", "FI", "FR", "GR", "HU", "IE", "IT",
    "LT", "LU", "LV", "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK",
};

/// Reads the answer as it is parsed, keeping only the top-level keys of the record: no document
/// is built, so a deep or wide body costs no more than its own bytes. A number keeps the text it
/// was sent as ("13.40" stays "13.40"); a flag keeps "true" or "false"; null, an object or a list
/// leaves the field empty. When a key comes twice, the later value counts.
class CountryReader : public nlohmann::json::json_sax_t {
 public:
  explicit CountryReader(Country& into) : c_(into) {}
  /// The parse was ended because the answer nests too deep.
  bool tooDeep() const { return tooDeep_; }

  bool null() override { return put({}); }
  bool boolean(bool v) override { return put(v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override { return put(std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(std::to_string(v)); }
  bool number_float(number_float_t, const string_t& text) override { return put(text); }
  bool string(string_t& v) override { return put(std::move(v)); }
  bool binary(binary_t&) override { return put({}); }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return depth_ > 0 && open(); }  // the body must be an object
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    if (depth_ == 1) field_ = fieldFor(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  std::string* fieldFor(const std::string& k) {
    struct Entry {
      const char* key;
      std::string Country::*field;
    };
    static constexpr Entry kFields[] = {
        {"query", &Country::query},     {"status", &Country::status},   {"country", &Country::country},
        {"countryCode", &Country::countryCode}, {"region", &Country::region}, {"regionName", &Country::regionName},
        {"city", &Country::city},       {"zip", &Country::zip},         {"lat", &Country::lat},
        {"lon", &Country::lon},         {"timezone", &Country::timezone}, {"isp", &Country::isp},
        {"org", &Country::org},
    };
    for (const Entry& e : kFields)
      if (k == e.key) return &(c_.*e.field);
    return nullptr;
  }
  /// A value of the top-level object goes into its field; values deeper down are skipped. A body
  /// that is a bare value is not a record.
  bool put(std::string v) {
    if (depth_ == 0) return false;
    if (depth_ == 1 && field_) *field_ = std::move(v);
    return true;
  }
  bool open() {
    if (depth_ >= engine::kMaxJsonDepth) {
      tooDeep_ = true;
      return false;  // ends the parse: the answer is refused whole
    }
    if (depth_ == 1 && field_) field_->clear();
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  Country& c_;
  std::string* field_ = nullptr;
  int depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace

std::optional<Country> decodeCountry(std::string_view body, std::string* why) {
  // No exceptions: a body that does not parse, or is not one object, is simply not a record.
  Country c;
  CountryReader reader(c);
  if (!nlohmann::json::sax_parse(body.begin(), body.end(), &reader)) {
    if (why)
      *why = reader.tooDeep() ? "it is nested deeper than " + std::to_string(engine::kMaxJsonDepth) + " levels"
                             : "it is not a JSON object";
    return std::nullopt;
  }
  return c;
}

bool isConsentCountry(std::string_view code) {
  for (std::string_view c : kConsentCountries)
    if (c == code) return true;
  return false;
}
