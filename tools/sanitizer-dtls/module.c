/* A library with 48 bytes of thread-local storage, loaded with dlopen: each thread's block of
 * it is then allocated by the C library with malloc, at the thread's first use. */
__thread void* slots[6];

void** Slots(void) { return slots; }
