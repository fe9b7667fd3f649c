// Localisation: the app's word list and the text of each word in the current language.
//
// Words are identified by `WordIDs`, whose values are fixed (texts elsewhere may refer to them by
// number). Each supported language has a table from identifier to text; the built-in tables
// (English and Turkish) hold the reminder texts and every text the game shows on screen. A text
// with "{}" in it is a pattern: format() puts numbers in its places, in order.
//
// Contract for a word with no text: getText() gives the word's English text when the current
// language has none, and the empty text when no language has one. It never fails and never
// invents a placeholder, so a caller shows at worst the English wording or nothing.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// The app's word list. Values are fixed.
enum class WordIDs : int {
  Therecanbenoexcellenceinarcherywithoutgreateffort = 70,
  Agoodarcherisknownforhisaimnothisarrows = 71,
  Nothingclearsatroubledmindbetterthanbowing = 72,
  Thehistoryofthebowandarrowisthehistoryofhumanity = 73,
  Theshotwillgosmoothlyonlywhenitsurprisesthearcher = 74,
  ThearcheristherealweaponThebowisjustalongpieceofwood = 75,
  twodaysisalongtimeforanarcher = 77,
  Fourdaysisalongtimeforanarcher = 78,
  Sixdaysisalongtimeforanarcher = 79,
  Eightdaysisalongtimeforanarcher = 80,
  Tendaysisalongtimeforanarcher = 81,
  Fifteendaysisalongtimeforanarcher = 82,

  // What the game shows on screen.
  Play = 100,
  Levels = 101,
  Shop = 102,
  Subtitle = 103,
  FreeCoins = 104,
  ShopTitle = 105,
  ShieldName = 106,
  ShieldBlurb = 107,
  LifeName = 108,
  LifeBlurb = 109,
  IntenseName = 110,
  IntenseBlurb = 111,
  ThreeShotName = 112,
  ThreeShotBlurb = 113,
  NotEnoughCoins = 114,
  QuitQuestion = 115,
  Stay = 116,
  Quit = 117,
  Paused = 118,
  ScoreIs = 119,
  LevelIs = 120,
  CoinScoreIs = 121,
  CoinIs = 122,
  LevelComplete = 123,
  AllDone = 124,
  GameOver = 125,
  Again = 126,
  GreenMeadows = 127,
  AutumnWoods = 128,
  DesertCanyon = 129,
  SnowyNight = 130,
  BronzeWarden = 131,
  SilverMarksman = 132,
  GoldenChampion = 133,
  BlackArcherKing = 134,
  Boss = 135,
  Balloons = 136,
  YourPrivacy = 137,
  ConsentText1 = 138,
  ConsentText2 = 139,
  ConsentText3 = 140,
  ConsentText4 = 141,
  Accept = 142,
  Decline = 143,
  PrivacyPolicy = 144,
  TryOurNewGame = 145,
  Video = 146,
  SplashHint = 147,
  WaveOf = 148,
  Resume = 149,
  Settings = 150,
  Sound = 151,
  Music = 152,
  Effects = 153,
  LanguageWord = 154,
  Vibration = 155,
  On = 156,
  Off = 157,
  LanguageName = 158,
  PullFurther = 159,
  SplashSubtitle = 160,
  Install = 161,
};

/// The supported languages. English is the fallback language of every lookup.
enum class Language { English, Turkish };

/// The language's code: "en", "tr".
std::string_view languageCode(Language language);
/// The language of a code as given to --lang ("en" or "tr", exactly); nullopt for anything else.
std::optional<Language> parseLanguageCode(std::string_view code);
/// The language a POSIX locale name asks for ("tr_TR.UTF-8", "tr", "tr_TR@euro" are Turkish);
/// nullopt for a locale whose language is not supported, "C", "POSIX" or the empty name.
std::optional<Language> languageOfLocale(std::string_view locale);
/// The language of the environment's locale: the first of LC_ALL, LC_MESSAGES and LANG that is
/// set and not empty decides (the POSIX order for messages); English when none is set or the one
/// that decides names an unsupported language. Arguments are the variables' values, null when unset.
Language languageOfEnvironment(const char* lcAll, const char* lcMessages, const char* lang);

/// Texts by word, one table per language.
using WordTable = std::map<Language, std::map<WordIDs, std::string>>;
/// The app's own texts in English and Turkish.
const WordTable& builtInWords();

class Localization {
 public:
  explicit Localization(Language language = Language::English, WordTable words = builtInWords())
      : language_(language), words_(std::move(words)) {}
  Language language() const { return language_; }
  void setLanguage(Language language) { language_ = language; }
  /// The word's text in the current language; see the contract at the top of this file.
  std::string getText(WordIDs id) const;
  /// The word's text with each "{}" replaced by the next number, in order; a "{}" with no number
  /// left stays as it is, and numbers beyond the places are dropped.
  std::string format(WordIDs id, std::initializer_list<long long> numbers) const;
  /// format() into `out`, whose room is reused: a label's text is set each frame without allocating.
  void formatInto(std::string& out, WordIDs id, std::initializer_list<long long> numbers) const;

 private:
  const std::string* find(Language language, WordIDs id) const;
  Language language_;
  WordTable words_;
};

}  // namespace engine
