#pragma once

// How the support library tells that memory ran out. The log it belongs in
// lives in a layer above, so the program installs, as it starts, a handler
// that writes there; until then, and without one, a report is dropped.

// Called with the context given at installation and the fixed message.
using OutOfMemoryHandler = void (*)(void* context, const char16_t* message);

// Replaces the handler (null: none) and the context it is called with.
void InstallOutOfMemoryHandler(OutOfMemoryHandler handler, void* context) noexcept;

// Hands message to the installed handler, if there is one. Never fails on
// its own; whatever the handler does with the message is its own affair.
void ReportOutOfMemory(const char16_t* message);
