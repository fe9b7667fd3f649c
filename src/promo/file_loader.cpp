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
    // A file over its size cap did not arrive either: it is reported as a failed download,
    // with the stored values left as they were, rather than parsed as an empty text.
    if (r.result == engine::WebOutcome::ConnectionError || r.result == engine::WebOutcome::DataProcessingError) {
      error = "Could not download cross promo file " + r.error;
    } else {
      // Any answer, an error status included, is read as a file: a page that is not one fails
      // to decode below.
      std::optional<std::string> picture = ReadFileContent(r.text);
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

std::optional<std::string> FileLoader::ReadFileContent(const std::string& text) {
  std::optional<PromoFile> f = PromoFile::decode(text);
  if (!f) {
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
    return std::nullopt;
  }
  int i = w.random().intRange(0, static_cast<int>(f->imageUrls.size()));
  return f->imageUrls[static_cast<std::size_t>(i)];
}

engine::Routine FileLoader::LoadImage(std::string url) {
  engine::WebResponse r = co_await world().web().getPicture(url);
  if (r.result == engine::WebOutcome::ConnectionError) {
    error = "Could not download cross promo image " + r.error;
  } else if (r.picture && r.picture->valid()) {
    SaveValues::SaveTexture(world(), *r.picture);
    std::size_t slash = url.rfind('/');
    SaveValues::SavePictureName(world(), slash == std::string::npos ? url : url.substr(slash + 1));
  } else {
    error = "Texture is null";
  }
  imageDone_ = true;
}
