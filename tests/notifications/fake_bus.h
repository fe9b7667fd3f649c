// A private session bus (dbus-daemon on a socket in a temporary folder) with a stand-in for the
// desktop's notification service on it, which records every notification it is asked to show.
#pragma once

#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Spawns a dbus-daemon as a child process and answers notification calls on its bus from a GLib
// main loop on a second thread. start() waits for the daemon to print its address, then blocks
// until serve() reports that it is serving or has failed. From then on call() appends what each
// Notify carries to a list, which shown() copies out. One mutex guards the state, error text, loop
// pointer and list that both threads use. The destructor ends the loop and joins the thread before
// it stops the daemon, so the connection closes while the bus still runs.
extern char** environ;

namespace bustest {

struct Shown {
  std::string appName, appIcon, summary, body;
  int imageWidth = 0, imageHeight = 0;
  // Empty when the notification had no picture, or when its data ends before that pixel.
  std::vector<std::uint8_t> imageCentre;  // RGBA of the picture's centre pixel
};

class FakeNotificationService {
 public:
  static constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

  /// Starts the bus and the service; false with `why` when either cannot start.
  bool start(const std::filesystem::path& dir, std::string& why) {
    address_ = "unix:path=" + (dir / "bus").string();
    // With --nofork the spawned pid stays the daemon's own, so the destructor can signal and reap
    // it.
    std::vector<std::string> args{kDaemon, "--session", "--nofork", "--nopidfile", "--address=" + address_,
                                  "--print-address=1"};
    int out[2];
    if (pipe(out) != 0) return fail(why, "pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The order matters: the write end becomes the child's stdout first, and only then are both
    // original descriptors closed.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addclose(&fa, out[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&daemon_, kDaemon, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent gives up its write end, or the read below would never see end of file if the
    // daemon died.
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      daemon_ = -1;
      return fail(why, "cannot start dbus-daemon");
    }
    // The daemon prints its address once it listens. A bound, not a timing: it never takes long.
    std::string printed;
    pollfd p{out[0], POLLIN, 0};
    // The line may come in pieces, so reading goes on until the newline; the 10 seconds bound each
    // wait, not the whole loop.
    while (printed.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
      char buf[256];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      printed.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // daemon_ keeps its pid on this path, so the destructor still ends the process.
    if (printed.find('\n') == std::string::npos) return fail(why, "dbus-daemon did not start");

    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return state_ != State::Starting; });
    if (state_ != State::Serving) return fail(why, error_);
    return true;
  }

  ~FakeNotificationService() {
    if (thread_.joinable()) {
      {
        // Quit from inside the loop's own context: works whether or not it runs yet.
        std::lock_guard lock(mutex_);
        // Null when serve() failed. Holding the lock keeps serve() from clearing and releasing the
        // loop while it is used here.
        if (loop_) {
          GSource* quit = g_idle_source_new();
          g_source_set_callback(
              quit, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
              loop_, nullptr);
          g_source_attach(quit, g_main_loop_get_context(loop_));
          g_source_unref(quit);
        }
      }
      // Joined with the lock released: serve() takes the mutex once more after its loop ends, and
      // would otherwise deadlock.
      thread_.join();
    }
    // -1 means nothing was spawned; passing that to kill() would signal every process the user may
    // reach.
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
    }
  }

  const std::string& address() const { return address_; }
  std::vector<Shown> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  enum class State { Starting, Serving, Failed };

  bool fail(std::string& why, const std::string& what) {
    why = what;
    return false;
  }

  // GDBus checks calls against this description before call() sees them, so the format strings
  // there must match these signatures.
  static constexpr const char* kXml =
      "<node><interface name='org.freedesktop.Notifications'>"
      "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
      "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
      "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
      "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
      "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
      "<arg type='u' direction='out'/></method>"
      "</interface></node>";

  // Runs on the serving thread. Each branch must answer the invocation once, which also releases
  // it.
  static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* params, GDBusMethodInvocation* inv, gpointer self) {
    auto* me = static_cast<FakeNotificationService*>(self);
    std::string m = method;
    if (m == "GetServerInformation") {
      g_dbus_method_invocation_return_value(inv, g_variant_new("(ssss)", "fake", "quiver tests", "1", "1.2"));
    } else if (m == "GetCapabilities") {
      const gchar* caps[] = {"body", nullptr};
      g_dbus_method_invocation_return_value(inv, g_variant_new("(^as)", caps));
    } else if (m == "CloseNotification") {
      g_dbus_method_invocation_return_value(inv, nullptr);
    } else {
      // Only Notify is left, since GDBus itself rejects methods that the description lacks.
      const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      guint32 replaces = 0;
      gint32 timeout = 0;
      GVariant *actions = nullptr, *hints = nullptr;
      // The & strings are borrowed from params and copied into Shown below; the @ values are new
      // references, released further down.
      g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                    &timeout);
      Shown s{app, icon, summary, body, 0, 0, {}};
      if (GVariant* image = g_variant_lookup_value(hints, "image-data", G_VARIANT_TYPE("(iiibiiay)"))) {
        gint32 w = 0, h = 0, stride = 0, bits = 0, channels = 0;
        gboolean alpha = FALSE;
        GVariant* data = nullptr;
        g_variant_get(image, "(iiibii@ay)", &w, &h, &stride, &alpha, &bits, &channels, &data);
        gsize n = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(data, &n, 1));
        s.imageWidth = w;
        s.imageHeight = h;
        // Rows are stride bytes apart. A 64x64 picture with 4 channels and a stride of 256 gives
        // 32 * 256 + 32 * 4 = 8320.
        const gsize at = static_cast<gsize>(h / 2) * stride + static_cast<gsize>(w / 2) * channels;
        if (at + 4 <= n) s.imageCentre.assign(bytes + at, bytes + at + 4);
        g_variant_unref(data);
        g_variant_unref(image);
      }
      g_variant_unref(actions);
      g_variant_unref(hints);
      guint32 id = 0;
      {
        std::lock_guard lock(me->mutex_);
        me->shown_.push_back(std::move(s));
        // Taken after the append, so ids start at 1; a notification that replaces another still
        // gets its own entry and id.
        id = static_cast<guint32>(me->shown_.size());
      }
      // Answered after recording, so a client that has its reply can count on shown() including
      // the notification.
      g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", id));
    }
  }

  void serve() {
    GMainContext* ctx = g_main_context_new();
    // Must precede the registration: GDBus calls the handler in the context that is the thread's
    // default at that moment.
    g_main_context_push_thread_default(ctx);
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    // Each step runs only if the one before it succeeded, so error is set at most once and the
    // cleanup can test the same variables.
    GDBusNodeInfo* node = bus ? g_dbus_node_info_new_for_xml(kXml, &error) : nullptr;
    static const GDBusInterfaceVTable vtable = {call, nullptr, nullptr, {}};
    guint reg = node ? g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications",
                                                         node->interfaces[0], &vtable, this, nullptr, &error)
                     : 0;
    // The name is requested after the object is registered, so nobody can find the name before the
    // object answers.
    GVariant* owned = reg ? g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "RequestName",
                                                        g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                                        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                                        &error)
                          : nullptr;
    GMainLoop* loop = g_main_loop_new(ctx, FALSE);
    {
      std::lock_guard lock(mutex_);
      if (owned) {
        state_ = State::Serving;
        loop_ = loop;
      } else {
        state_ = State::Failed;
        error_ = error ? error->message : "cannot serve on the bus";
      }
    }
    cv_.notify_all();
    if (owned) {
      g_variant_unref(owned);
      g_main_loop_run(loop);
    }
    {
      // Cleared before the loop is released below, so the destructor never queues a quit on a
      // freed loop.
      std::lock_guard lock(mutex_);
      loop_ = nullptr;
    }
    if (error) g_error_free(error);
    if (reg) g_dbus_connection_unregister_object(bus, reg);
    if (node) g_dbus_node_info_unref(node);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(ctx);
    g_main_context_unref(ctx);
  }

  std::string address_;
  pid_t daemon_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  // Leaves Starting once, in serve(), which is what start() waits for.
  State state_ = State::Starting;
  std::string error_;
  // Borrowed from serve(), which owns the loop; set only while serving.
  GMainLoop* loop_ = nullptr;
  std::vector<Shown> shown_;
};

}  // namespace bustest
