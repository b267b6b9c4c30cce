#pragma once

#include <cstdint>

#include "client/client_platform.h"

// The request-and-reply exchange that CallNamedPipeW makes, with its sizes,
// time-out and error codes, but with the pipe opened at identification level:
// the server may learn who the client is but cannot act with its rights.
// A busy pipe is waited for once (timeout_ms) and opened once more. Succeeds
// only when a whole reply came; a longer reply fails with ERROR_MORE_DATA.
// On failure reports the system's error code from the step that failed.
PipeCallResult CallPipeAtIdentificationLevel(const char16_t* pipe_name, const void* request,
                                             uint32_t request_bytes, void* reply, uint32_t reply_bytes,
                                             uint32_t timeout_ms);
