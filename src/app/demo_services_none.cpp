// The demo services are a loopback server on a thread of their own: the browser build has
// neither, and --demo-services says so.
#include "app/demo_services.h"

#include "app/options.h"

namespace app {

struct DemoServices::Impl {};

DemoServices::DemoServices(const DemoSetup&, std::filesystem::path) {
  throw UsageError("--demo-services is not in this build (it runs a loopback server)");
}
DemoServices::~DemoServices() = default;
std::string DemoServices::url(const std::string& path) const { return path; }
void DemoServices::configure(AppConfig&) const {}

}  // namespace app
