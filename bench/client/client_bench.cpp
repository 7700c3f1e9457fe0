// Watches the real client executable from outside, on the X display it runs on.
//
//   orvanta-bench-client first-paint CLIENT FOLDER
//       starts CLIENT in FOLDER and prints the seconds from the process start
//       until its window first shows painted content (a window that is still one
//       flat colour does not count)
//   orvanta-bench-client main-page CLIENT FOLDER SERVICE_URL GAMES
//       starts CLIENT in FOLDER (whose config.ini remembers a login), presses
//       Enter on the login page until the service sees the login, waits until the
//       main page has asked the service for the icons of GAMES games, lets it
//       settle, and prints the resident and proportional memory of the client
//       and of every process it started (from /proc/<pid>/smaps_rollup)
//   orvanta-bench-client remember FOLDER NAME PASSWORD
//       writes FOLDER/config.ini as a login with "remember" ticked leaves it
//
// The client ends with SIGTERM once measured.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/http.h"
#include "service/json_answer.h"
#include "service/md5.h"
#include "settings/config_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

pid_t StartClient(const std::string& client, const std::string& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (chdir(folder.c_str()) == 0) {
      execl(client.c_str(), client.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  return pid;
}

void EndClient(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

bool ClientEnded(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// The top-level window the window manager lists for process `pid`.
std::optional<Window> WindowOf(Display* display, pid_t pid) {
  const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
  const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), clientList, 0, 1024, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::vector<Window> windows(count);
  std::memcpy(windows.data(), data, count * sizeof(Window));
  XFree(data);
  for (const Window window : windows) {
    unsigned char* owner = nullptr;
    unsigned long owners = 0;
    if (XGetWindowProperty(display, window, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &owners, &after, &owner) ==
            Success &&
        owner != nullptr) {
      const auto ownerPid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(owner));
      XFree(owner);
      if (owners == 1 && ownerPid == pid) {
        return window;
      }
    }
  }
  return std::nullopt;
}

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

// True when three rows across the window do not all have one colour.
bool ShowsContent(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable ||
      attributes.width < 2 || attributes.height < 4) {
    return false;
  }
  std::string first;
  for (const int row : {attributes.height / 4, attributes.height / 2, attributes.height * 3 / 4}) {
    XImage* image = XGetImage(display, window, 0, row, static_cast<unsigned>(attributes.width), 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
      return false;
    }
    const auto pixelBytes = static_cast<std::size_t>(image->bits_per_pixel / 8);
    const std::string pixels(image->data, pixelBytes * static_cast<std::size_t>(attributes.width));
    image->f.destroy_image(image);
    for (std::size_t x = 0; x < pixels.size(); x += pixelBytes) {
      if (first.empty()) {
        first = pixels.substr(0, pixelBytes);
      } else if (pixels.compare(x, pixelBytes, first) != 0) {
        return true;
      }
    }
  }
  return false;
}

int FirstPaint(const std::string& client, const std::string& folder) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXErrors);
  const auto start = Clock::now();
  const pid_t pid = StartClient(client, folder);
  const auto deadline = start + 120s;
  std::optional<Window> window;
  while (Clock::now() < deadline && !ClientEnded(pid)) {
    if (!window) {
      window = WindowOf(display, pid);
    }
    if (window && ShowsContent(display, *window)) {
      const std::chrono::duration<double> took = Clock::now() - start;
      std::printf("first-paint=%.3f s\n", took.count());
      EndClient(pid);
      XCloseDisplay(display);
      return 0;
    }
    std::this_thread::sleep_for(5ms);
  }
  std::fprintf(stderr, "the client showed no painted window\n");
  EndClient(pid);
  XCloseDisplay(display);
  return 1;
}

// The service's request log: how many logins it saw and which icons it served.
struct SeenRequests {
  int logins = 0;
  std::set<std::string> icons;
};

SeenRequests ReadRequestLog(const std::string& serviceUrl) {
  SeenRequests seen;
  std::string answer;
  if (!orvanta::HttpGet(serviceUrl + "/_admin/requests", answer)) {
    return seen;
  }
  const std::optional<boost::property_tree::ptree> log = orvanta::ParseJsonAnswer(answer);
  const auto requests = log ? log->get_child_optional("requests") : boost::none;
  if (!requests) {
    return seen;
  }
  for (const auto& [key, request] : *requests) {
    const std::string path = request.get("path", "");
    if (path == "/User/login") {
      ++seen.logins;
    } else if (path.rfind("/icons/", 0) == 0) {
      seen.icons.insert(path);
    }
  }
  return seen;
}

void PressEnter(Display* display) {
  const KeyCode enter = XKeysymToKeycode(display, XK_Return);
  XTestFakeKeyEvent(display, enter, True, CurrentTime);
  XTestFakeKeyEvent(display, enter, False, CurrentTime);
  XFlush(display);
}

// Every process started by `root`, `root` included.
std::vector<pid_t> ProcessTree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& item : std::filesystem::directory_iterator("/proc")) {
    const std::string name = item.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat(item.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    children.emplace(parent, static_cast<pid_t>(std::stol(name)));
  }
  std::vector<pid_t> tree = {root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const auto [from, to] = children.equal_range(tree[i]);
    for (auto child = from; child != to; ++child) {
      tree.push_back(child->second);
    }
  }
  return tree;
}

// Rss and Pss of one process in KiB, from its smaps_rollup.
std::map<std::string, long> MemoryOf(pid_t pid) {
  std::map<std::string, long> memory;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  std::string unit;
  std::string line;
  while (std::getline(rollup, line)) {
    std::istringstream fields(line);
    if (fields >> key >> value >> unit && (key == "Rss:" || key == "Pss:")) {
      memory[key.substr(0, key.size() - 1)] = value;
    }
  }
  return memory;
}

std::string CommandOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

int MainPage(const std::string& client, const std::string& folder, const std::string& serviceUrl, int games) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXErrors);
  orvanta::HttpGlobalInit();
  std::string ignored;
  orvanta::HttpPost(serviceUrl + "/_admin/requests/clear", "", ignored);
  const auto start = Clock::now();
  const pid_t pid = StartClient(client, folder);
  const auto deadline = start + 180s;
  bool loggedIn = false;
  bool listed = false;
  while (Clock::now() < deadline && !ClientEnded(pid)) {
    const SeenRequests seen = ReadRequestLog(serviceUrl);
    loggedIn = seen.logins > 0;
    if (static_cast<int>(seen.icons.size()) >= games) {
      listed = true;
      break;
    }
    // The login page puts the focus on its login button once it has filled in
    // the remembered login; Enter then submits it.
    if (!loggedIn && WindowOf(display, pid)) {
      PressEnter(display);
    }
    std::this_thread::sleep_for(500ms);
  }
  XCloseDisplay(display);
  if (!listed) {
    std::fprintf(stderr, "the main page did not list %d games (%s)\n", games, loggedIn ? "signed in" : "no login seen");
    EndClient(pid);
    return 1;
  }
  const std::chrono::duration<double> took = Clock::now() - start;
  // Let the pictures, the frames and the engine's start-up work settle.
  std::this_thread::sleep_for(3s);
  long rss = 0;
  long pss = 0;
  for (const pid_t process : ProcessTree(pid)) {
    std::map<std::string, long> memory = MemoryOf(process);
    std::printf("%-22s rss=%.1f MB pss=%.1f MB\n", CommandOf(process).c_str(),
                static_cast<double>(memory["Rss"]) / 1024.0, static_cast<double>(memory["Pss"]) / 1024.0);
    rss += memory["Rss"];
    pss += memory["Pss"];
  }
  std::printf("listed after %.1f s; total rss=%.1f MB pss=%.1f MB\n", took.count(), static_cast<double>(rss) / 1024.0,
              static_cast<double>(pss) / 1024.0);
  EndClient(pid);
  return 0;
}

int Remember(const std::string& folder, const std::string& name, const std::string& password) {
  return orvanta::SaveLogin(folder, true, name, orvanta::Md5Hex(password)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "first-paint") {
      return FirstPaint(args[1], args[2]);
    }
    if (args.size() == 5 && args[0] == "main-page") {
      return MainPage(args[1], args[2], args[3], std::stoi(args[4]));
    }
    if (args.size() == 4 && args[0] == "remember") {
      return Remember(args[1], args[2], args[3]);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: %s first-paint CLIENT FOLDER | main-page CLIENT FOLDER SERVICE_URL GAMES |"
               " remember FOLDER NAME PASSWORD\n",
               argv[0]);
  return 2;
}
