// 10^5 mutated geolocation answers through the decoder and the list check: nothing crashes, and
// whatever decodes gives texts the rest of the component can store as they are.
#include <gtest/gtest.h>

#include <random>

#include "consent/country.h"
#include "consent_fixture.h"

TEST(ConsentFuzz, MutatedAnswersNeverCrashTheDecoder) {
  const std::string seeds[] = {
      consenttest::answer("success", "DE"),
      consenttest::answer("fail", ""),
      "{\"status\":\"success\",\"countryCode\":\"US\",\"lat\":1e308,\"lon\":-0.0,\"zip\":12345678901234567890}",
      "{\"status\":\"success\",\"countryCode\":\"\\u00e9\\ud83d\\ude00\",\"city\":\"S\\u00e3o Paulo\"}",
      "[[[[[[[[[[{\"status\":\"success\"}]]]]]]]]]]",
  };
  const char tokens[] = "{}[]\":,\\0123456789.eE+-truefalsnul \t\n\x01\xff\xc3\xa9";
  std::mt19937 rng(20240611);
  int decoded = 0;
  for (int i = 0; i < 100000; ++i) {
    std::string s = seeds[rng() % std::size(seeds)];
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits && !s.empty(); ++e) {
      std::size_t at = rng() % s.size();
      switch (rng() % 5) {
        case 0: s[at] = tokens[rng() % (sizeof tokens - 1)]; break;                 // replace
        case 1: s.insert(at, 1, tokens[rng() % (sizeof tokens - 1)]); break;        // insert
        case 2: s.erase(at, 1 + rng() % 4); break;                                   // delete
        case 3: s.resize(at); break;                                                 // cut short
        case 4: s.insert(at, s.substr(rng() % s.size(), rng() % 16)); break;         // repeat a piece
      }
    }
    std::optional<Country> c = decodeCountry(s);
    if (!c) continue;
    ++decoded;
    (void)isConsentCountry(c->countryCode);
    // A text never grows past the body it came from.
    for (const std::string* f : {&c->status, &c->countryCode, &c->country, &c->city, &c->lat, &c->lon})
      ASSERT_LE(f->size(), s.size()) << s;
  }
  // The mutations keep a fair share of the answers whole enough to decode.
  EXPECT_GT(decoded, 1000);
}
