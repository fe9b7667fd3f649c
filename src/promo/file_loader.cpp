#include "promo/file_loader.h"

#include "promo/promo_records.h"
#include "promo/save_values.h"

void FileLoader::LoadCrossPromo(std::string url, std::function<void(std::string)> completeMethod) {
  CompleteMethod = std::move(completeMethod);
  error.clear();
  startRoutine(LoadFile(std::move(url)));
}

void FileLoader::LoadPromoFile(std::string url) {
  startRoutine(LoadFile(std::move(url)));
  world().log().info("Reklamı Yükledi");
}

engine::Routine FileLoader::LoadFile(std::string url) {
  if (url.empty()) {
    error = "External file url is null or empty";
  } else {
    engine::WebResponse r = co_await world().web().getText(url);
    if (!r.ok()) {
      // No file arrived: no answer, a body over its size cap, or an error status (whose page is
      // not the file). The stored values stay as they were.
      error = "Could not download cross promo file " + r.error;
      logFailure("promo file", url, r.error);
    } else {
      reason_.clear();
      std::optional<std::string> picture = ReadFileContent(r.text);
      if (!reason_.empty()) logFailure("promo file", url, reason_);
      imageDone_ = false;
      startRoutine(LoadImage(picture.value_or("")));
      co_await engine::until([this] { return imageDone_; });
    }
  }
  if (CompleteMethod) {
    auto done = std::exchange(CompleteMethod, nullptr);
    done(error);
  }
  // The loader's work ends here; it lives on an object of its own under the service, which goes.
  object().remove();
}

void FileLoader::logFailure(const char* what, const std::string& url, const std::string& why) {
  world().log().warning(std::string(what) + " failed (" + (url.empty() ? "no address" : engine::logSafe(url)) +
                        "): " + engine::logSafe(why));
}

std::optional<std::string> FileLoader::ReadFileContent(const std::string& text) {
  std::optional<PromoFile> f = PromoFile::decode(text, &reason_);
  if (!f) {
    // Nothing of it is stored.
    error = "Could not parse config file";
    return std::nullopt;
  }
  engine::World& w = world();
  engine::SettingsBatch batch(w.settings());  // one promo file's values: stored whole
  SaveValues::SaveGameName(w, f->gameName);
  SaveValues::SaveVideoUrl(w, f->VideoUrls);
  SaveValues::AdsCount(w, f->adsCounts);
  SaveValues::SaveURL(w, f->storeLink);
  if (f->imageUrls.empty()) {
    error = "Could not parse config file";
    reason_ = "its list of pictures is empty";
    return std::nullopt;
  }
  int i = w.random().intRange(0, static_cast<int>(f->imageUrls.size()));
  return f->imageUrls[static_cast<std::size_t>(i)];
}

engine::Routine FileLoader::LoadImage(std::string url) {
  engine::WebResponse r = co_await world().web().getPicture(url);
  if (r.result == engine::WebOutcome::ConnectionError) {
    error = "Could not download cross promo image " + r.error;
    logFailure("promo picture", url, r.error);
  } else if (r.ok() && r.picture && r.picture->valid()) {
    SaveValues::SaveTexture(world(), *r.picture);
    std::size_t slash = url.rfind('/');
    SaveValues::SavePictureName(world(), slash == std::string::npos ? url : url.substr(slash + 1));
  } else {
    // An error status (whatever its body), a body over its cap or one that is no picture.
    error = "Texture is null";
    logFailure("promo picture", url, r.error.empty() ? "no picture in the answer" : r.error);
  }
  imageDone_ = true;
}
