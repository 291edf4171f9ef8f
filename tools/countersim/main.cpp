// lwb-counter-sim: a traffic counter on a pseudo-terminal, for tests and demonstrations.
// The first line it prints is the device path to connect to; see README.md beside this file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Options.h"
#include "Unit.h"

using namespace countersim;

namespace {

volatile sig_atomic_t gStop = 0;
void OnSignal(int) {
  gStop = 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);

  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) Fail("cannot make a pseudo-terminal");
  const char* name = ::ptsname(master);
  if (name == nullptr) Fail("cannot name the pseudo-terminal");
  std::string path = name;
  // Holding the far end open keeps the link alive between connections; it is raw from the start so
  // that no byte is changed on the way.
  int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) Fail("cannot open " + path);
  termios t{};
  ::tcgetattr(slave, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B115200);
  ::cfsetospeed(&t, B115200);
  ::tcsetattr(slave, TCSANOW, &t);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  Unit unit(options, master, slave);
  unit.Setup();

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  std::printf("%s\n", path.c_str());
  std::fflush(stdout);

  while (!gStop) {
    pollfd p{master, POLLIN, 0};
    const uint64_t waitNs = unit.WaitNs(20'000'000);
    const timespec wait{static_cast<time_t>(waitNs / 1'000'000'000),
                        static_cast<long>(waitNs % 1'000'000'000)};
    int r = ::ppoll(&p, 1, &wait, nullptr);
    if (r > 0 && (p.revents & POLLIN)) {
      uint8_t buf[8192];
      ssize_t k = ::read(master, buf, sizeof buf);
      if (k > 0 && !unit.OnRead(buf, static_cast<size_t>(k))) break;
    }
    if (!unit.OnTick()) break;
  }
  // A dropped connection: the line goes dead at once.
  ::close(master);
  ::close(slave);
  return 0;
}
