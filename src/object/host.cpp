// The host services the lower layers call (their console line and their
// memory), with Pd's own console and memory calls.
#include "numeric/host.h"

#include "object/ondavi.h"

void ondavi_host_post(const char *text) { post("%s", text); }

void ondavi_host_error(const char *text) { pd_error(nullptr, "%s", text); }

void *ondavi_host_getbytes(size_t nbytes) { return getbytes(nbytes); }

void ondavi_host_freebytes(void *block, size_t nbytes) { freebytes(block, nbytes); }
