// Localisation: the app's word list and the text of each word in the current language.
//
// Words are identified by `WordIDs`, whose values are fixed (texts elsewhere may refer to them by
// number). Each supported language has a table from identifier to text; the built-in tables
// (English and Turkish) hold the reminder texts.
//
// Contract for a word with no text: getText() gives the word's English text when the current
// language has none, and the empty text when no language has one. It never fails and never
// invents a placeholder, so a caller shows at worst the English wording or nothing.
#pragma once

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

 private:
  const std::string* find(Language language, WordIDs id) const;
  Language language_;
  WordTable words_;
};

}  // namespace engine
