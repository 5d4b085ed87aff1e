/* Watches what PipeWire asks of the players it is preloaded into: every buffer a playback stream
 * dequeues whose request reads as a negative 32-bit number of frames (PipeWire 0.3.65 can hand a
 * player such a request when its quantum shrank while its converter still held input) is written,
 * one line each, to the file REQUESTS_LOG names: the monotonic time, the process, the stream's node
 * and the request. Nothing the player sees changes. Built and preloaded by scripts/pipewire-soak.sh:
 *   cc -shared -fPIC -O2 -o requests.so scripts/pipewire-requests.c $(pkg-config --cflags libpipewire-0.3) -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pipewire/stream.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct pw_buffer *(*dequeue_fn)(struct pw_stream *);

struct pw_buffer *pw_stream_dequeue_buffer(struct pw_stream *stream) {
    static dequeue_fn real;
    if (!real) real = (dequeue_fn)dlsym(RTLD_NEXT, "pw_stream_dequeue_buffer");
    struct pw_buffer *b = real(stream);
    if (b && b->requested >= 0x80000000ull) {
        const char *path = getenv("REQUESTS_LOG");
        int fd = path ? open(path, O_WRONLY | O_APPEND | O_CREAT, 0644) : -1;
        if (fd >= 0) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            char line[160];
            int n = snprintf(line, sizeof line, "%ld.%06ld pid %d node %u requested %lld\n", (long)now.tv_sec,
                             now.tv_nsec / 1000, (int)getpid(), pw_stream_get_node_id(stream),
                             (long long)(int)(unsigned)b->requested);
            if (n > 0) (void)!write(fd, line, (size_t)n);
            close(fd);
        }
    }
    return b;
}
