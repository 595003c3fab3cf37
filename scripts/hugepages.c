/* Preloaded into the compilers and linkers of a build (never into the tests): asks the
 * kernel to back their large anonymous mappings with huge pages.
 *
 * The compiler takes its working memory in megabyte chunks straight from mmap and touches
 * every page of it once. On a virtual machine each 4 KB page fault costs several
 * microseconds in the kernel, so a compile spent about a tenth of its time there; with huge
 * pages a compile takes a fifteenth of the faults. Where the kernel gives no huge pages the
 * advice is ignored and nothing changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/types.h>

enum { kSmallestAdvised = 1 << 16 };

typedef void *(*MmapFn)(void *, size_t, int, int, int, off_t);

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
  static MmapFn next;
  if (!next) next = (MmapFn)dlsym(RTLD_NEXT, "mmap");
  void *mapped = next(addr, length, prot, flags, fd, offset);
  if (mapped != MAP_FAILED && (flags & MAP_ANONYMOUS) && length >= kSmallestAdvised)
    madvise(mapped, length, MADV_HUGEPAGE);
  return mapped;
}

void *mmap64(void *, size_t, int, int, int, off_t) __attribute__((alias("mmap")));

/* malloc's own memory (GLIBC_TUNABLES=glibc.malloc.hugetlb=1): this machine's C library
 * decides at its first allocation whether the kernel gives huge pages, comparing the text of
 * /sys/kernel/mm/transparent_hugepage/enabled, read into a stack buffer one byte longer than
 * the text and never terminated, with strcmp: the byte left on the stack decides, and with
 * the stack's randomised contents a quarter of the assemblers ran without huge pages (a
 * large unit's assembly then took 75,000 faults instead of 10,000). The first allocation is
 * made here, on a stack cleared below this frame, unless a library made it already. */
static __attribute__((noinline)) void clear_stack_below(void) {
  char pad[1 << 14];
  explicit_bzero(pad, sizeof pad);
}

static __attribute__((noinline)) void first_allocation(void) {
  void *volatile p = malloc(1);
  free(p);
}

__attribute__((constructor)) static void settle_malloc(void) {
  clear_stack_below();
  first_allocation();
}
