#include "device/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "device/PortList.h"

namespace lwb {

namespace {

using SteadyClock = std::chrono::steady_clock;

int64_t MillisecondsUntil(SteadyClock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t - SteadyClock::now()).count();
}

// poll() for one event with a time-out in milliseconds (rounded up, so a wait never ends early).
int PollFor(int fd, short events, int64_t ms, short* revents) {
  pollfd p{fd, events, 0};
  int timeout = ms <= 0 ? 0 : static_cast<int>(ms > 60000 ? 60000 : ms);
  int r = ::poll(&p, 1, timeout);
  *revents = p.revents;
  return r;
}

}  // namespace

SerialPort::~SerialPort() {
  Close();
}

speed_t SerialPort::SpeedConstant(uint32_t baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return 0;
  }
}

int SerialPort::Open(int number, const PortList& ports) {
  if (number < 1) return -1;
  const PortInfo* port = ports.Find(number);
  if (port == nullptr) return 1;
  return Open(port->device);
}

int SerialPort::Open(const std::string& device) {
  Close();
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 1;
  // No sharing: other programs (and other copies of this one) cannot open the port while we hold it.
  if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::tcgetattr(fd, &saved_) != 0) {
    ::close(fd);
    return 1;
  }
  termios t = saved_;
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CRTSCTS | CSTOPB | PARENB | CSIZE);
  t.c_cflag |= CS8;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    ::close(fd);
    return 1;
  }
  fd_ = fd;
  device_ = device;
  timeouts_ = PortTimeouts{};

  fastestRate_ = 0;
  for (uint32_t rate : {921600u, 460800u, 230400u}) {
    if (SetRate(rate) == kRateSet) {
      fastestRate_ = rate;
      break;
    }
  }
  if (fastestRate_ == 0) fastestRate_ = 115200;
  // Every port starts at 115200, whatever it can do; a port that refuses it is of no use.
  if (SetRate(115200) != kRateSet) {
    Close();
    return 1;
  }
  ::ioctl(fd_, TIOCCBRK);
  Purge();
  return 0;
}

int SerialPort::Close() {
  if (fd_ < 0) return 1;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  ::close(fd_);
  fd_ = -1;
  rate_ = 0;
  return 0;
}

int SerialPort::SetRate(uint32_t baud) {
  termios t{};
  if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0) return kRateStateUnreadable;
  speed_t speed = SpeedConstant(baud);
  if (speed == 0) return kRateNotConvertible;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return kRateNotConvertible;
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return kRateNotAccepted;
  // tcsetattr succeeds when any part of the change was taken: read the rate back.
  termios back{};
  if (::tcgetattr(fd_, &back) != 0 || ::cfgetospeed(&back) != speed || ::cfgetispeed(&back) != speed)
    return kRateNotAccepted;
  rate_ = baud;
  return kRateSet;
}

bool SerialPort::SetTimeouts(const PortTimeouts& timeouts) {
  if (fd_ < 0) return false;
  timeouts_ = timeouts;
  return true;
}

size_t SerialPort::Read(uint8_t* buffer, size_t count) {
  if (fd_ < 0 || count == 0) return 0;
  const auto start = SteadyClock::now();
  const uint64_t totalMs =
      uint64_t{timeouts_.readTotalConstant} + uint64_t{timeouts_.readTotalMultiplier} * count;
  const bool hasTotal = totalMs > 0;
  const auto deadline = start + std::chrono::milliseconds(totalMs);
  const auto interval = std::chrono::milliseconds(timeouts_.readInterval);
  size_t got = 0;
  auto lastByte = start;
  while (got < count) {
    // The interval timer runs only once the first byte is in; the total one from the start.
    bool limited = hasTotal;
    auto limit = deadline;
    if (got > 0 && timeouts_.readInterval > 0) {
      auto intervalEnd = lastByte + interval;
      if (!limited || intervalEnd < limit) limit = intervalEnd;
      limited = true;
    }
    int64_t waitMs = limited ? MillisecondsUntil(limit) : 60000;
    if (limited && SteadyClock::now() >= limit) break;
    short revents = 0;
    int r = PollFor(fd_, POLLIN, waitMs < 1 ? 1 : waitMs, &revents);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) continue;
    if (revents & POLLIN) {
      ssize_t k = ::read(fd_, buffer + got, count - got);
      if (k > 0) {
        got += static_cast<size_t>(k);
        lastByte = SteadyClock::now();
        continue;
      }
      if (k < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      // A vanished peer reads as silence: wait out the time-out rather than spinning.
      if (limited) {
        int64_t rest = MillisecondsUntil(limit);
        if (rest > 0) ::usleep(static_cast<useconds_t>(rest * 1000));
      }
      break;
    }
  }
  return got;
}

size_t SerialPort::Write(const uint8_t* buffer, size_t count) {
  if (fd_ < 0 || count == 0) return 0;
  const uint64_t totalMs =
      uint64_t{timeouts_.writeTotalConstant} + uint64_t{timeouts_.writeTotalMultiplier} * count;
  const bool hasTotal = totalMs > 0;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(totalMs);
  size_t sent = 0;
  while (sent < count) {
    ssize_t k = ::write(fd_, buffer + sent, count - sent);
    if (k > 0) {
      sent += static_cast<size_t>(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && errno != EAGAIN) break;
    if (hasTotal && SteadyClock::now() >= deadline) break;
    short revents = 0;
    int r = PollFor(fd_, POLLOUT, hasTotal ? MillisecondsUntil(deadline) : 60000, &revents);
    if (r < 0 && errno != EINTR) break;
    if (r > 0 && (revents & (POLLHUP | POLLERR | POLLNVAL)) && !(revents & POLLOUT)) break;
  }
  // A write is done when its bytes are on the line, not when the driver has queued them: a purge that
  // follows must not throw away what was written (a wake-up burst, say).
  undrained_ = sent < count;
  while (!undrained_) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    if (hasTotal && SteadyClock::now() >= deadline) {
      undrained_ = true;
      break;
    }
    ::usleep(500);
  }
  return sent;
}

bool SerialPort::Purge() {
  if (fd_ < 0) return false;
  // Writes wait until their bytes are sent; only a write that gave up leaves output to discard.
  bool ok = ::tcflush(fd_, undrained_ ? TCIOFLUSH : TCIFLUSH) == 0;
  undrained_ = false;
  return ok;
}

}  // namespace lwb
