/*
 * Picks a language and turns word ids into text in it. The language comes from a stored code or
 * from the environment's locale strings, and the texts from a two-level table, language first and
 * word id second. Every lookup goes through find(); getText and formatInto try the current
 * language, then English, and end with an empty string when neither has the word. Number
 * formatting fills the {} marks of the text found, from left to right.
 */
#include "engine/localization.h"

namespace engine {

// The codes are the ones parseLanguageCode accepts, so a language survives the round trip through
// text. English shares the return after the switch, which also covers a value outside the enum.
// The views point at literals and stay valid for the whole run.
std::string_view languageCode(Language language) {
  switch (language) {
    case Language::Turkish: return "tr";
    case Language::English: break;
  }
  return "en";
}

// Matches the whole code, case included: "tr" is accepted, while "TR", "tr_TR" and an empty string
// give nullopt, which leaves the choice of a fallback to the caller.
std::optional<Language> parseLanguageCode(std::string_view code) {
  if (code == "en") return Language::English;
  if (code == "tr") return Language::Turkish;
  return std::nullopt;
}

std::optional<Language> languageOfLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]: only the language part matters here.
  std::size_t end = locale.find_first_of("_.@");
  // Without a separator `end` is npos and substr keeps the whole string, so "tr" stays "tr", while
  // "tr_TR.UTF-8" is cut at index 2. "C.UTF-8" leaves "C", which matches neither language and
  // gives nullopt.
  std::string_view lang = locale.substr(0, end);
  if (lang == "tr") return Language::Turkish;
  if (lang == "en") return Language::English;
  return std::nullopt;
}

// The arguments are in POSIX order of precedence, and the first one that is set decides alone,
// even when its language is not supported: "de_DE" in lcAll with "tr_TR" in lang gives English,
// not Turkish.
Language languageOfEnvironment(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* v : {lcAll, lcMessages, lang}) {
    // Null (variable not set) and empty both count as unset. The null test must come first,
    // because neither reading *v nor building a string_view from a null pointer is allowed.
    if (!v || !*v) continue;
    return languageOfLocale(v).value_or(Language::English);
  }
  return Language::English;
}

// The table is built on the first call and shared by all later ones, so the reference stays valid
// until the program's static objects are destroyed.
const WordTable& builtInWords() {
  using W = WordIDs;
  // A word left out of the Turkish list would show in English, so a new id needs at least its
  // English text. Marks are filled by position, not by name, so a translation must keep its
  // numbers in the same order: "Wave {} of {}" and "Dalga {} / {}" both take the wave first, then
  // the total. The level count in Subtitle and AllDone is plain text and has to be edited by hand
  // in both languages.
  static const WordTable words = {
      {Language::English,
       {
           {W::twodaysisalongtimeforanarcher, "Two days without a shot"},
           {W::Fourdaysisalongtimeforanarcher, "Four days since your last arrow"},
           {W::Sixdaysisalongtimeforanarcher, "Six days: your bowstring misses you"},
           {W::Eightdaysisalongtimeforanarcher, "Eight days, and the targets still stand"},
           {W::Tendaysisalongtimeforanarcher, "Ten days is long for an archer"},
           {W::Fifteendaysisalongtimeforanarcher, "Fifteen days: your quiver gathers dust"},
           {W::Therecanbenoexcellenceinarcherywithoutgreateffort,
            "No archer hits the mark without long practice."},
           {W::Agoodarcherisknownforhisaimnothisarrows,
            "An archer is known by the aim, not by the arrows."},
           {W::Nothingclearsatroubledmindbetterthanbowing,
            "Nothing calms a busy mind like drawing a bow."},
           {W::Thehistoryofthebowandarrowisthehistoryofhumanity,
            "The story of the bow is the story of us all."},
           {W::Theshotwillgosmoothlyonlywhenitsurprisesthearcher,
            "The best shot is the one that surprises the archer."},
           {W::ThearcheristherealweaponThebowisjustalongpieceofwood,
            "The archer is the weapon; the bow is only a bent stick."},
           {W::Play, "PLAY"},
           {W::Install, "INSTALL"},
           {W::Levels, "LEVELS"},
           {W::Shop, "SHOP"},
           {W::Subtitle, "Forty levels. One finger."},
           {W::FreeCoins, "FREE +{}"},
           {W::ShopTitle, "Shop"},
           {W::ShieldName, "Shield"},
           {W::ShieldBlurb, "Blocks arrows 10 s"},
           {W::LifeName, "Extra Life"},
           {W::LifeBlurb, "Refills your life"},
           {W::IntenseName, "Arrow Storm"},
           {W::IntenseBlurb, "10 s of arrow rain"},
           {W::ThreeShotName, "Triple Shot"},
           {W::ThreeShotBlurb, "Three arrows a shot"},
           {W::NotEnoughCoins, "Not enough coins"},
           {W::QuitQuestion, "Quit the game?"},
           {W::Stay, "Stay"},
           {W::Quit, "Quit"},
           {W::Paused, "Paused"},
           {W::ScoreIs, "Score : {}"},
           {W::LevelIs, "Level : {}"},
           {W::CoinScoreIs, "Coin Score : {}"},
           {W::CoinIs, "Coin : {}"},
           {W::LevelComplete, "Level {} Complete"},
           {W::AllDone, "All 40 done!"},
           {W::GameOver, "Game Over"},
           {W::Again, "Again"},
           {W::GreenMeadows, "Green Meadows"},
           {W::AutumnWoods, "Autumn Woods"},
           {W::DesertCanyon, "Desert Canyon"},
           {W::SnowyNight, "Snowy Night"},
           {W::BronzeWarden, "Bronze Warden"},
           {W::SilverMarksman, "Silver Marksman"},
           {W::GoldenChampion, "Golden Champion"},
           {W::BlackArcherKing, "Black Archer King"},
           {W::Boss, "Boss"},
           {W::Balloons, "Balloons!"},
           {W::YourPrivacy, "Your privacy"},
           {W::ConsentText1, "This game is free because it shows ads."},
           {W::ConsentText2, "May we use data about your device"},
           {W::ConsentText3, "to show you ads that suit you?"},
           {W::ConsentText4, "If you decline, the ads you see are not personalised."},
           {W::Accept, "ACCEPT"},
           {W::Decline, "DECLINE"},
           {W::PrivacyPolicy, "Privacy policy"},
           {W::TryOurNewGame, "Try our new game!"},
           {W::Video, "VIDEO"},
           {W::SplashHint, "Press, drag and release to shoot"},
           {W::WaveOf, "Wave {} of {}"},
           {W::Resume, "Resume"},
           {W::Settings, "Settings"},
           {W::Sound, "Sound"},
           {W::Music, "Music"},
           {W::Effects, "Effects"},
           {W::LanguageWord, "Language"},
           {W::Vibration, "Vibration"},
           {W::On, "On"},
           {W::Off, "Off"},
           {W::LanguageName, "English"},
           {W::PullFurther, "Pull further: a long drag reaches far"},
           {W::SplashSubtitle, "Draw. Aim. Loose."},
       }},
      {Language::Turkish,
       {
           {W::twodaysisalongtimeforanarcher, "İki gündür tek atış yok"},
           {W::Fourdaysisalongtimeforanarcher, "Son okundan bu yana dört gün geçti"},
           {W::Sixdaysisalongtimeforanarcher, "Altı gün oldu, kirişin seni özledi"},
           {W::Eightdaysisalongtimeforanarcher, "Sekiz gündür hedefler ayakta"},
           {W::Tendaysisalongtimeforanarcher, "Bir okçu için on gün uzun bir süre"},
           {W::Fifteendaysisalongtimeforanarcher, "On beş gün oldu, sadağın tozlanıyor"},
           {W::Therecanbenoexcellenceinarcherywithoutgreateffort,
            "Uzun bir emek olmadan hiçbir okçu hedefi vuramaz."},
           {W::Agoodarcherisknownforhisaimnothisarrows,
            "Okçu oklarıyla değil, nişanıyla tanınır."},
           {W::Nothingclearsatroubledmindbetterthanbowing,
            "Yay germek kadar zihni dinlendiren bir şey yoktur."},
           {W::Thehistoryofthebowandarrowisthehistoryofhumanity,
            "Yayın hikâyesi, insanlığın hikâyesidir."},
           {W::Theshotwillgosmoothlyonlywhenitsurprisesthearcher,
            "En iyi atış, okçuyu bile şaşırtandır."},
           {W::ThearcheristherealweaponThebowisjustalongpieceofwood,
            "Asıl silah okçudur; yay yalnızca eğri bir değnektir."},
           {W::Play, "OYNA"},
           {W::Install, "YÜKLE"},
           {W::Levels, "BÖLÜMLER"},
           {W::Shop, "MAĞAZA"},
           {W::Subtitle, "Kırk bölüm. Tek parmak."},
           {W::FreeCoins, "BEDAVA +{}"},
           {W::ShopTitle, "Mağaza"},
           {W::ShieldName, "Kalkan"},
           {W::ShieldBlurb, "10 sn koruma"},
           {W::LifeName, "Ek Can"},
           {W::LifeBlurb, "Canını doldurur"},
           {W::IntenseName, "Ok Fırtınası"},
           {W::IntenseBlurb, "10 sn ok yağmuru"},
           {W::ThreeShotName, "Üçlü Atış"},
           {W::ThreeShotBlurb, "Atış başına üç ok"},
           {W::NotEnoughCoins, "Yeterli altın yok"},
           {W::QuitQuestion, "Çıkılsın mı?"},
           {W::Stay, "Kal"},
           {W::Quit, "Çık"},
           {W::Paused, "Duraklatıldı"},
           {W::ScoreIs, "Puan : {}"},
           {W::LevelIs, "Bölüm : {}"},
           {W::CoinScoreIs, "Altın : {}"},
           {W::CoinIs, "Altın : {}"},
           {W::LevelComplete, "Bölüm {} Bitti"},
           {W::AllDone, "40 bölüm bitti!"},
           {W::GameOver, "Oyun Bitti"},
           {W::Again, "Tekrar"},
           {W::GreenMeadows, "Yeşil Çayırlar"},
           {W::AutumnWoods, "Sonbahar Ormanı"},
           {W::DesertCanyon, "Çöl Kanyonu"},
           {W::SnowyNight, "Karlı Gece"},
           {W::BronzeWarden, "Tunç Muhafız"},
           {W::SilverMarksman, "Gümüş Nişancı"},
           {W::GoldenChampion, "Altın Şampiyon"},
           {W::BlackArcherKing, "Kara Okçu Kral"},
           {W::Boss, "Patron"},
           {W::Balloons, "Balonlar!"},
           {W::YourPrivacy, "Gizliliğiniz"},
           {W::ConsentText1, "Bu oyun reklam gösterdiği için ücretsiz."},
           {W::ConsentText2, "Size uygun reklamlar göstermek için"},
           {W::ConsentText3, "cihazınızın verilerini kullanabilir miyiz?"},
           {W::ConsentText4, "Reddederseniz gördüğünüz reklamlar size göre seçilmez."},
           {W::Accept, "KABUL ET"},
           {W::Decline, "REDDET"},
           {W::PrivacyPolicy, "Gizlilik politikası"},
           {W::TryOurNewGame, "Yeni oyunumuzu dene!"},
           {W::Video, "VİDEO"},
           {W::SplashHint, "Atmak için bas, çek ve bırak"},
           {W::WaveOf, "Dalga {} / {}"},
           {W::Resume, "Devam"},
           {W::Settings, "Ayarlar"},
           {W::Sound, "Ses"},
           {W::Music, "Müzik"},
           {W::Effects, "Efektler"},
           {W::LanguageWord, "Dil"},
           {W::Vibration, "Titreşim"},
           {W::On, "Açık"},
           {W::Off, "Kapalı"},
           {W::LanguageName, "Türkçe"},
           {W::PullFurther, "Daha uzun çek: uzun çekiş uzağa gider"},
           {W::SplashSubtitle, "Ger. Nişan al. Bırak."},
       }},
  };
  return words;
}

// Null means the language or the word has no entry; an entry with empty text is still found, and
// so stops the fallback to English in the callers. The pointer leads into words_ and is good only
// while that entry stays in place.
const std::string* Localization::find(Language language, WordIDs id) const {
  auto table = words_.find(language);
  if (table == words_.end()) return nullptr;
  auto word = table->second.find(id);
  return word == table->second.end() ? nullptr : &word->second;
}

// Returns a copy, with any {} marks left as they are; texts that carry numbers go through format
// or formatInto.
std::string Localization::getText(WordIDs id) const {
  if (const std::string* text = find(language_, id)) return *text;
  if (const std::string* text = find(Language::English, id)) return *text;
  return {};
}

// Builds a fresh string on each call: WaveOf with {2, 5} gives "Wave 2 of 5" in English. Text
// rebuilt often can reuse one buffer through formatInto instead.
std::string Localization::format(WordIDs id, std::initializer_list<long long> numbers) const {
  std::string out;
  formatInto(out, id, numbers);
  return out;
}

// Replaces what `out` held rather than appending to it. Numbers beyond the last mark are ignored,
// and marks beyond the last number stay in the text as {}.
void Localization::formatInto(std::string& out, WordIDs id, std::initializer_list<long long> numbers) const {
  const std::string* pattern = find(language_, id);
  if (!pattern) pattern = find(Language::English, id);
  // Cleared before the missing-word return, so a caller that reuses its buffer never keeps the
  // previous text.
  out.clear();
  if (!pattern) return;
  auto next = numbers.begin();
  // Room for the 19 digits of the largest 64-bit magnitude, 9223372036854775808; the sign goes
  // straight to `out` and takes no place here.
  char digits[24];
  for (std::size_t i = 0; i < pattern->size(); ++i) {
    const char c = (*pattern)[i];
    // The length test guards the read of the next character when the text ends in "{". A brace
    // without its partner is copied like any other character.
    if (c == '{' && i + 1 < pattern->size() && (*pattern)[i + 1] == '}' && next != numbers.end()) {
      // Digits by hand: to_string would make a string for each number.
      long long v = *next++;
      const bool negative = v < 0;
      // Negated as unsigned, where wrapping is defined: -5 becomes 5, and the smallest long long,
      // whose negation does not fit its own type, still gets its right magnitude.
      unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
      int n = 0;
      // The body runs once even for 0, which gives "0" instead of nothing. Digits come out lowest
      // first, so 120 is stored as 0, 2, 1 and the loop after the sign reads them backwards.
      do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
      } while (u);
      if (negative) out += '-';
      while (n) out += digits[--n];
      // Steps onto the closing brace; the loop's own increment then moves past it.
      ++i;
    } else {
      // Copying byte by byte keeps the Turkish letters whole, since no byte of a multi-byte UTF-8
      // character can equal an ASCII brace.
      out += c;
    }
  }
}

}  // namespace engine
