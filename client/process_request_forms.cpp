// The request's and the pipe name's forms that read the process-wide store.
// Kept apart, so that a program that passes its own store (the server kit
// and its checker) links without the process-wide store.
#include "client/pipe_names.h"
#include "client/request_message.h"

std::u16string BuildRequestText() { return BuildRequestText(ProcessOptionStore()); }

TextBlock BuildPipeName() { return BuildPipeName(ProcessOptionStore()); }
