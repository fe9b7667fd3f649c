#include "engine/web.h"

#include <algorithm>

namespace engine {

const char* webOutcomeName(WebOutcome o) {
  switch (o) {
    case WebOutcome::Success: return "success";
    case WebOutcome::ConnectionError: return "connection error";
    case WebOutcome::ProtocolError: return "protocol error";
    case WebOutcome::DataProcessingError: return "data-processing error";
  }
  return "?";
}

bool isWebAddress(std::string_view url) {
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return false;
  std::string scheme;
  for (char c : url.substr(0, sep)) scheme += lower(c);
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = url.substr(sep + 3);
  return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

// --- the headless twin ----------------------------------------------------------------------

void ScriptedWeb::answer(std::string url, WebResponse r) { answers_[std::move(url)] = std::move(r); }

void ScriptedWeb::answerText(std::string url, std::string body, long status) {
  WebResponse r;
  r.status = status;
  r.text = std::move(body);
  r.result = status >= 400 ? WebOutcome::ProtocolError : WebOutcome::Success;
  if (status >= 400) r.error = "HTTP status " + std::to_string(status);
  answer(std::move(url), std::move(r));
}

void ScriptedWeb::fail(std::string url, WebOutcome outcome, long status) {
  WebResponse r;
  r.result = outcome;
  r.status = status;
  r.error = webOutcomeName(outcome);
  answer(std::move(url), std::move(r));
}

void ScriptedWeb::hold(std::string url) { held_[std::move(url)] = true; }

void ScriptedWeb::release(std::string_view url) {
  auto it = held_.find(url);
  if (it != held_.end()) held_.erase(it);
}

WebRequestRef ScriptedWeb::start(std::string url, WebKind kind) {
  requested_.push_back(url);
  auto r = std::make_shared<WebRequest>(std::move(url), kind);
  pending_.push_back(r);
  return r;
}

void ScriptedWeb::poll() {
  std::vector<WebRequestRef> still;
  for (WebRequestRef& r : pending_) {
    if (held_.count(r->url())) {
      if (r.use_count() > 1) still.push_back(std::move(r));  // nobody waits: cancelled
      continue;
    }
    auto it = answers_.find(r->url());
    if (it != answers_.end()) {
      r->finish(it->second);
    } else {
      WebResponse none;
      none.error = isWebAddress(r->url()) ? "no network in this run" : "not an http or https address";
      r->finish(std::move(none));
    }
  }
  pending_ = std::move(still);
}

}  // namespace engine
