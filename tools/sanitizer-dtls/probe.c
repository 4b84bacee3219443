/* Run under AddressSanitizer by tools/sanitizer-dtls-check.sh. Starts threads that use the
 * thread-local storage of a library loaded with dlopen until one of them gets its block 16
 * bytes into a page, the one place where the sanitizer's runtime mistakes the allocator's own
 * chunk header for the C library's header of a separately mapped block. That thread keeps a
 * heap block reachable only from its thread-local storage and stays until the process ends;
 * main leaks 77 bytes on purpose. The leak check at exit must then scan that thread and
 * report exactly the 77 bytes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void** (*g_slots)(void);
static int g_never[2];

static void* UseSlots(void* found)
{
    void** slots = g_slots();
    slots[0] = malloc(10);
    const int atPageOffset16 = (uintptr_t)slots % 4096 == 16;
    __atomic_store_n((int*)found, atPageOffset16 ? 1 : -1, __ATOMIC_SEQ_CST);
    if (!atPageOffset16) {
        free(slots[0]);
        return 0;
    }
    char c;
    if (read(g_never[0], &c, 1) < 0) perror("read");
    return 0;
}

__attribute__((noinline)) static void* LeakOnPurpose(void) { return malloc(77); }

int main(int argc, char** argv)
{
    void* module = argc > 1 ? dlopen(argv[1], RTLD_NOW) : 0;
    g_slots = module ? (void** (*)(void))dlsym(module, "Slots") : 0;
    if (!g_slots || pipe(g_never)) {
        printf("the library could not be loaded: %s\n", dlerror());
        return 2;
    }
    for (int i = 1; i <= 5000; ++i) {
        int found = 0;
        pthread_t thread;
        if (pthread_create(&thread, 0, UseSlots, &found)) return 2;
        while (!__atomic_load_n(&found, __ATOMIC_SEQ_CST)) usleep(100);
        if (found > 0) {
            printf("a thread's block of dynamic TLS starts 16 bytes into a page (thread %d)\n", i);
            fflush(stdout);
            void* volatile leaked = LeakOnPurpose();
            leaked = 0;
            (void)leaked;
            return 0;
        }
        pthread_join(thread, 0);
    }
    printf("no thread's block of dynamic TLS started 16 bytes into a page\n");
    return 3;
}
