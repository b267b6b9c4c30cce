#pragma once

#include <cstdint>
#include <string>

// The session under which vqServerCheck starts a server. It is made from
// random bits, so that no other process can foresee the pipe's name and
// create it first: a server that never made its pipe would then seem to
// serve. "VQSERVERCHECK" and 16 hexadecimal digits.
std::u16string CheckSessionName(uint64_t random);
