#pragma once
// The machine code sent with service requests: the hardware address of the
// first network interface that is not a loopback, as twelve lower-case hex
// digits ("000000000000" when there is none). Determined once per run.
#include <string>

namespace lyravox {

const std::string& MachineCode();

// The address of the first non-loopback interface with a 6-byte hardware
// address, read afresh; empty when there is none.
std::string FindHardwareAddress();

}  // namespace lyravox
