/*
 * Picks a language from a code, a locale name or environment values, and looks up word texts in
 * it. The parsers return nullopt for unsupported input, and the environment lookup turns that into
 * English. Texts come from a shared built-in table, which a Localization copies by default; each
 * lookup tries the current language first and then English. No failure is reported, since a
 * missing text comes back as an empty string.
 */
#include "engine/localization.h"

namespace engine {

// A value outside the enum also yields "en", because that return sits after the switch.
std::string_view languageCode(Language language) {
  switch (language) {
    case Language::Turkish: return "tr";
    case Language::English: break;
  }
  return "en";
}

std::optional<Language> parseLanguageCode(std::string_view code) {
  if (code == "en") return Language::English;
  if (code == "tr") return Language::Turkish;
  return std::nullopt;
}

std::optional<Language> languageOfLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]: only the language part matters here.
  std::size_t end = locale.find_first_of("_.@");
  // Without a separator, end is npos and the whole name is kept. "tr_TR.UTF-8" is cut at index 2
  // to "tr", while "C" stays whole and matches neither language.
  std::string_view lang = locale.substr(0, end);
  if (lang == "tr") return Language::Turkish;
  if (lang == "en") return Language::English;
  return std::nullopt;
}

Language languageOfEnvironment(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* v : {lcAll, lcMessages, lang}) {
    if (!v || !*v) continue;
    // The first non-empty value ends the search even when its language is unsupported: with lcAll
    // "de_DE" and lang "tr_TR" the result is English, not Turkish.
    return languageOfLocale(v).value_or(Language::English);
  }
  return Language::English;
}

const WordTable& builtInWords() {
  using W = WordIDs;
  // Built once, on the first call, and const from then on, so callers can hold the returned
  // reference. A new word needs an entry under both languages, as one missing from Turkish is
  // shown in English.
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
       }},
  };
  return words;
}

const std::string* Localization::find(Language language, WordIDs id) const {
  auto table = words_.find(language);
  if (table == words_.end()) return nullptr;
  auto word = table->second.find(id);
  // Points into words_, so no text is copied here. An entry that holds an empty text still counts
  // as found, and getText() then does not fall back to English.
  return word == table->second.end() ? nullptr : &word->second;
}

std::string Localization::getText(WordIDs id) const {
  if (const std::string* text = find(language_, id)) return *text;
  if (const std::string* text = find(Language::English, id)) return *text;
  return {};
}

}  // namespace engine
