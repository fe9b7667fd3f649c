// The whole UI in the language of the run: every text built into the scenes (shown or hidden)
// comes from the word tables; English keeps its texts letter for letter.
#include <string>
#include <vector>

#include "platform/text_metrics.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {

// No live check here, so texts on hidden panels are collected as well. They are returned as
// copies, so a list taken before a tap outlives the objects that the tap removes.
std::vector<std::string> allTexts(Game& g) {
  std::vector<std::string> out;
  for (engine::Object* o : g.world.objects())
    if (const engine::Label* l = o->get<engine::Label>(); l && !o->removing() && !l->text.empty()) out.push_back(l->text);
  return out;
}

// The base constructor has already asked for the first scene when the language is set, but no
// frame has run yet, so the "Play" scene that launch() waits for is built in Turkish.
struct TurkishGame : Game {
  TurkishGame() { world.localization().setLanguage(engine::Language::Turkish); }
};

// Compares whole strings: "Quit" is not found inside "Quit the game?", so each wording needs its
// own entry in the lists below.
bool has(const std::vector<std::string>& texts, const std::string& t) {
  for (const std::string& s : texts)
    if (s == t) return true;
  return false;
}

}  // namespace

TEST(Language, TurkishLeavesNoEnglishTextInAnyScreen) {
  TurkishGame g;
  g.launch();
  std::vector<std::string> texts = allTexts(g);  // the menus, as the main menu removes itself
  g.tap("PlayButton");
  g.tap("PauseButton");
  for (std::string& t : allTexts(g)) texts.push_back(std::move(t));
  // An empty or short list would pass every absence check below, so the size is checked first. A
  // text present in both snapshots counts twice.
  ASSERT_GT(texts.size(), 40u);
  for (const char* english :
       {"PLAY", "LEVELS", "SHOP", "Your privacy", "ACCEPT", "DECLINE", "Privacy policy", "Paused", "Quit the game?",
        "Not enough coins", "Shield", "Extra Life", "Arrow Storm", "Triple Shot", "Stay", "Quit", "Again", "Game Over",
        "Shop", "Resume", "Forty levels. One finger.", "Score : 0", "Level : 1", "Coin Score : 0"})
    EXPECT_FALSE(has(texts, english)) << english;
  // Counts texts, not letters: the break makes "Duraklatıldı" count once. The letters are strings
  // because each takes more than one byte in UTF-8. "OYNA" has none of them and is checked by name
  // instead.
  int turkish = 0;
  for (const std::string& t : texts)
    for (const char* letter : {"ı", "ğ", "ş", "ç", "ö", "ü", "İ", "Ğ", "Ş", "Ç", "Ö", "Ü"})
      if (t.find(letter) != std::string::npos) {
        ++turkish;
        break;
      }
  EXPECT_GE(turkish, 5);
  EXPECT_TRUE(has(texts, "OYNA"));
  EXPECT_TRUE(has(texts, "Duraklatıldı"));
  EXPECT_TRUE(has(texts, "Puan : 0"));
}

TEST(Language, EnglishKeepsItsTexts) {
  Game g;
  g.launch();
  std::vector<std::string> texts = allTexts(g);
  g.tap("PlayButton");
  for (std::string& t : allTexts(g)) texts.push_back(std::move(t));
  // "Level 1 Complete" is found although no level was won, because hidden labels are in the list
  // too.
  for (const char* english : {"PLAY", "LEVELS", "SHOP", "Your privacy", "ACCEPT", "DECLINE", "Privacy policy", "Paused",
                              "Quit the game?", "Not enough coins", "Shield", "Extra Life", "Arrow Storm",
                              "Triple Shot", "Stay", "Score : 0", "Level : 1", "Coin Score : 0", "Level 1 Complete"})
    EXPECT_TRUE(has(texts, english)) << english;
  EXPECT_FALSE(has(texts, "OYNA"));
}

// Numbers fill the {} places from left to right. With {2} alone the second place stays as "{}",
// and with one place the extra 7 is dropped.
TEST(Language, PatternsTakeTheirNumbersInOrder) {
  engine::Localization words;
  struct Case {
    engine::Language language;
    engine::WordIDs id;
    std::initializer_list<long long> numbers;
    const char* text;
  } cases[] = {
      {engine::Language::English, engine::WordIDs::WaveOf, {2, 3}, "Wave 2 of 3"},
      {engine::Language::Turkish, engine::WordIDs::WaveOf, {2, 3}, "Dalga 2 / 3"},
      {engine::Language::English, engine::WordIDs::WaveOf, {2}, "Wave 2 of {}"},
      {engine::Language::English, engine::WordIDs::ScoreIs, {-2147483648LL, 7}, "Score : -2147483648"},
      {engine::Language::English, engine::WordIDs::CoinScoreIs, {0}, "Coin Score : 0"},
      {engine::Language::Turkish, engine::WordIDs::LevelComplete, {40}, "Bölüm 40 Bitti"},
  };
  for (const Case& c : cases) {
    words.setLanguage(c.language);
    EXPECT_EQ(words.format(c.id, c.numbers), c.text);
  }
}

TEST(Language, EveryCaptionFitsItsButtonInEachLanguage) {
  for (engine::Language language : {engine::Language::English, engine::Language::Turkish}) {
    SCOPED_TRACE(std::string(engine::languageCode(language)));
    Game g;
    g.world.localization().setLanguage(language);
    g.world.setTextMetrics(platform::openFontMetrics(""));
    g.world.deployment().set("ads.banner", "test-banner");  // the free-coins offer too
    g.launch();
    int captions = 0;
    // Both calls add to the same count, and hidden buttons are measured too. A caption is
    // recognised by name alone, as in "PlayButton" and "PlayButtonCaption".
    auto check = [&] {
      for (engine::Object* o : g.world.objects()) {
        const auto* b = o->get<engine::Button>();
        if (!b || o->removing()) continue;
        for (engine::Object* c : o->children()) {
          const auto* l = c->get<engine::Label>();
          if (!l || c->name() != o->name() + "Caption" || l->text.empty()) continue;
          ++captions;
          // The caption, where it stands, stays inside the button with a margin on each side.
          const float half = 0.5f * g.world.textMetrics().width(l->text, l->fontSize);
          // The offset from the button's centre counts against one side: on a button 100 wide with
          // x = 10, half must stay below 36 on the right but only below 56 on the left.
          const float x = c->localPosition().x;
          EXPECT_LT(x + half, 0.5f * b->size.x - 4) << o->name() << ": " << l->text;
          EXPECT_GT(x - half, -0.5f * b->size.x + 4) << o->name() << ": " << l->text;
        }
      }
    };
    // Measured before play starts, since the main menu removes itself then.
    check();
    g.tap("PlayButton");
    g.tap("PauseButton");
    check();
    // Without this, captions that no longer match the naming rule would be skipped and the test
    // would pass having measured nothing.
    EXPECT_GT(captions, 8);
  }
}
