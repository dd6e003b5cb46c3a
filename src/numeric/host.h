// What the layers below the host object need from the host: a console line
// and memory.  The host object implements these with the host's own calls,
// so the lines and the allocation failures are the host's
// as they would be if the lower layers called it themselves.
#pragma once

#include <cstddef>

// One console line, and one error line, of fixed text.
void ondavi_host_post(const char *text);
void ondavi_host_error(const char *text);
// A zeroed block of nbytes, or null when the host has no memory; returned
// with the same count.
void *ondavi_host_getbytes(size_t nbytes);
void ondavi_host_freebytes(void *block, size_t nbytes);
