#pragma once

#include <cstddef>

// The pages of the client's message buffers. The first two blocks of a
// process come from the image's uninitialised data, which the loader gives
// zeroed and which cost nothing until a page of them is touched: the one
// exchange of a client run makes no system call for its buffers. Every later
// block (a process that makes many exchanges, as the tests do) is committed
// anew with VirtualAlloc, so that it is zeroed too; nullptr when the system
// refuses.
void* AllocateMessagePages(std::size_t bytes);
// Gives back a block of AllocateMessagePages; a block of the image is never
// lent again. nullptr is ignored.
void FreeMessagePages(void* pages);
