/*
 * Finds the hardware address used as the machine code. It takes the first non-loopback interface
 * with a nonzero 6-byte address from getifaddrs, or, when that yields none, the non-loopback
 * interface with the smallest index in sysfs. MachineCode computes this once in a function-local
 * static, which C++ initialises exactly once even across threads. When no address is found, it
 * uses twelve '0' characters.
 */
#include "online/machine_code.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/text/encoding.h"

namespace lyravox {

namespace {

bool AllZero(const unsigned char* bytes, size_t n) {
  return std::all_of(bytes, bytes + n, [](unsigned char b) { return b == 0; });
}

std::string FromGetifaddrs() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string found;
  // The loop stops at the first match, so the result follows getifaddrs' list order, not the
  // interface index.
  for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
    if (ll->sll_halen == 6 && !AllZero(ll->sll_addr, 6)) found = LowerHex(std::span<const uint8_t>(ll->sll_addr, 6));
  }
  freeifaddrs(list);
  return found;
}

// Interfaces in index order from sysfs, for systems where packet addresses are
// not listed.
std::string FromSysfs() {
  std::error_code ec;
  std::map<int, std::string> by_index;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) {
    const auto dir = entry.path();
    int index = 0, type = 0;
    // A missing file leaves index and type at 0 and the address empty, and an empty address then
    // fails the sscanf check below.
    std::ifstream(dir / "ifindex") >> index;
    std::ifstream(dir / "type") >> type;
    if (type == 772) continue;  // ARPHRD_LOOPBACK
    std::string address;
    std::ifstream(dir / "address") >> address;
    unsigned int b[6];
    if (std::sscanf(address.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) continue;
    unsigned char bytes[6];
    for (int k = 0; k < 6; ++k) bytes[k] = static_cast<unsigned char>(b[k]);
    if (!AllZero(bytes, 6)) by_index.emplace(index, LowerHex(bytes));
  }
  // by_index is ordered by index, so begin() is the smallest; emplace keeps the first entry for a
  // repeated index.
  return by_index.empty() ? std::string() : by_index.begin()->second;
}

}  // namespace

std::string FindHardwareAddress() {
  std::string code = FromGetifaddrs();
  if (code.empty()) code = FromSysfs();
  return code;
}

const std::string& MachineCode() {
  static const std::string code = [] {
    std::string c = FindHardwareAddress();
    return c.empty() ? std::string(12, '0') : c;
  }();
  return code;
}

}  // namespace lyravox
